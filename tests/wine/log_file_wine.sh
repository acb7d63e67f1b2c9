#!/usr/bin/env bash
# Pelorin.exe under Wine with the LogFile setting: the diagnostic lines are
# appended to the file (and go to the debugger), standard output stays empty. A
# settings value of the wrong type and a refused connection are said there.
set -u
HERE=$(dirname "$(realpath "$0")")
CLIENT=$(realpath "$1")
RECORDUI=$(realpath "$2")
# shellcheck source-path=SCRIPTDIR source=wine_common.sh
source "$HERE/wine_common.sh"
enter_scratch pelorin-wine-log
trap 'stop_started; rm -rf "$WORK"' EXIT

# A port nobody listens on: one bound and released by a short Python listener.
PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

clear_settings
set_value UIModuleName REG_SZ "$(windows_path "$RECORDUI")"
set_value ServerName REG_SZ 127.0.0.1
set_value TriesPerTime REG_SZ 1
set_value MaxTime REG_DWORD 1
set_value LogFile REG_SZ "$(windows_path "$WORK/pelorin.log")"
set_value ServerPort REG_DWORD "$PORT"

start_program client 90 "$CLIENT"
CLIENT_PID=$STARTED_PID

refused="Pelorin: cannot connect to 127.0.0.1:$PORT: "
if wait_for "$refused" pelorin.log 60; then
  tr -d '\r' <pelorin.log >log.lf
  grep -qx 'Pelorin: setting TriesPerTime is a text, not a number; the default 4 is taken' log.lf ||
    fail "no line for the text TriesPerTime: $(cat log.lf)"
  grep -F "$refused" log.lf | grep -q ' (kErrConnectFailed, 13); next attempt in 1 s$' ||
    fail "refused connection line: $(grep -F "$refused" log.lf)"
  [ "$(grep -c 'TriesPerTime' log.lf)" = 1 ] || fail "the wrong setting was said more than once"
else
  fail "no refused connection in the log file"
fi
kill "$CLIENT_PID" 2>/dev/null
wait "$CLIENT_PID" 2>/dev/null
[ -s client.out ] && fail "standard output: $(cat client.out)"
clear_settings

if [ "$failures" != 0 ]; then
  for f in client.out client.err pelorin.log; do show "$f"; done
  exit 1
fi
echo "Pelorin's log file under Wine: all checks passed"
exit 0
