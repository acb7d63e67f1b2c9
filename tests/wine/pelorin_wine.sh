#!/usr/bin/env bash
# Pelorin.exe in the Wine prefix of the run (WINEPREFIX, WINEDEBUG set by ./dev)
# against statusd.exe on loopback, with its settings in HKLM and the recording
# alert UI module: the opening sequence, an alert with its driver icon, a program
# started on the server's request (found on PATH, not in the working directory),
# power notices through the hidden window, a second client replacing the first,
# and QUIT ending the client with exit code 0.
set -u
HERE=$(dirname "$(realpath "$0")")
CLIENT=$(realpath "$1")
STATUSD=$(realpath "$2")
RECORDUI=$(realpath "$3")
SENDER=$(realpath "$4")
PATCHER=$(realpath "$5")
# shellcheck source-path=SCRIPTDIR source=wine_common.sh
source "$HERE/wine_common.sh"
enter_scratch pelorin-wine-e2e
trap 'stop_started; rm -rf "$WORK"' EXIT

clear_settings
set_value UIModuleName REG_SZ "$(windows_path "$RECORDUI")"
set_value Locale REG_SZ de-de
set_value EnumPoll REG_DWORD 2
set_value TriesPerTime REG_DWORD 1
set_value MaxTime REG_DWORD 2

RECORDUI_LOG=$(windows_path "$WORK/ui.log")
PELORIN_RECORD_FILE=$(windows_path "$WORK/record.txt")
export RECORDUI_LOG PELORIN_RECORD_FILE

# The program that APPNAMENPARAMS names by its bare name: the patcher stand-in in a
# directory that Wine puts first on PATH, and another program of the same name in
# the client's working directory, which must not start (it would exit without
# writing the record).
mkdir programs
cp "$PATCHER" programs/pelorin_probe.exe
cp "$SENDER" pelorin_probe.exe
WINEPATH=$(windows_path "$WORK/programs")
export WINEPATH

# The server's side: each expect bounds its own wait, and the script ends with
# QUIT, after which statusd ends (--once).
cat >script.txt <<EOF
expect GET ALERTS_ON_OFF 30
alert show Id=7 Severity=ERROR NotifyBy=POP-UP_SYSTRAY PrinterName=Office "DriverName=Laser 5" "ShortDescription=Paper jam" Caption=Office
expect GET ICON 20
run pelorin_probe one "two three"
expect APM SUSPEND 40
expect APM RESUME 40
expect GET ALERTS_ON_OFF 40
quit
EOF

start_statusd 150

start_program client 120 "$CLIENT" "127.0.0.1:$PORT"
CLIENT_PID=$STARTED_PID

# The opening sequence: no printers in Wine's spooler here, so ENUM is NODEVICE
# and there is no QUEUE message.
if wait_for '<- GET ALERTS_ON_OFF' server.out 40; then
  grep '^<- ' server.out | head -n 5 | tr -d '\r' >opening.txt
  printf '%s\n' '<- VERSION 100' '<- LOCALE de-de' '<- GET SYSTRAY_TEXT' '<- ENUM NODEVICE' \
    '<- GET ALERTS_ON_OFF' | cmp -s - opening.txt || fail "opening sequence: $(cat opening.txt)"
else
  fail "no opening sequence"
fi

# The alert names a driver whose icon is not cached: GET ICON, then plShow with
# the 822-byte BMP statusd sends.
if wait_for 'plShow ' ui.log 30; then
  grep -q '^<- GET ICON' server.out || fail "no GET ICON before the alert was shown"
  grep -F 'plShow id=7 ' ui.log | grep -F 'driverName="Laser 5"' | grep -F 'iconLength=822 ' |
    grep -qF 'head:424d' || fail "plShow: $(grep -F plShow ui.log)"
  grep -q '^plInit .* -> handle$' ui.log || fail "the module was not initialised"
else
  fail "no plShow"
fi

# APPNAMENPARAMS: the program on PATH starts with the command line as sent, and
# the trace line is on the client's standard output.
if wait_for 'argc=' record.txt 30; then
  tr -d '\r' <record.txt >record.lf
  grep -qx 'argv\[0\]=pelorin_probe' record.lf && grep -qx 'argv\[1\]=one' record.lf &&
    grep -qx 'argv\[2\]=two three' record.lf ||
    fail "started program's arguments: $(grep '^argv' record.lf)"
else
  fail "the program on PATH named by APPNAMENPARAMS did not start"
fi
tr -d '\r' <client.out | grep -q '^RecvAppNameAndParams: sent string: pelorin_probe one "two three"$' ||
  fail "trace line on standard output: $(cat client.out)"

# Power notices sent to the hidden window, as the system would send them.
send_power() {
  local wparam=$1 message=$2 result
  timeout -k 5 40 wine "$SENDER" SystemCleanup 0x218 "$wparam" 0 20000 </dev/null \
    >send.out 2>send.err
  result=$?
  [ "$result" = 0 ] || { fail "send WM_POWERBROADCAST $wparam: status $result $(cat send.err)"; return; }
  tr -d '\r' <send.out | grep -qx 'result=0' || fail "WM_POWERBROADCAST $wparam result: $(cat send.out)"
  wait_for "<- $message" server.out 20 || fail "no $message after WM_POWERBROADCAST $wparam"
}
send_power 4 'APM SUSPEND'
send_power 7 'APM RESUME'

# A second client for the same server replaces the first: the first ends with 0
# (named events of the session), the second connects; QUIT then ends it with 0,
# after it shut the module down.
start_program client2 90 "$CLIENT" "127.0.0.1:$PORT"
CLIENT2_PID=$STARTED_PID
expect_exit "$CLIENT_PID" 0 "the replaced Pelorin.exe"
expect_exit "$CLIENT2_PID" 0 "the second Pelorin.exe"
[ "$(grep -c '^== client connected' server.out)" = 2 ] || fail "the second client did not connect"
[ "$(grep -c '^<- GET ALERTS_ON_OFF' server.out)" = 2 ] || fail "no second opening sequence"
[ "$(grep -c '^plInit ' ui.log)" = 2 ] || fail "the second client did not initialise the module"
tail -n 1 ui.log | grep -q '^plShutdown ' || fail "plShutdown was not the module's last call"
expect_exit "$SERVER_PID" 0 "statusd.exe"
grep -q '^!!' server.out && fail "statusd: $(grep '^!!' server.out)"

if [ "$failures" != 0 ]; then
  for f in server.out server.err client.out client.err client2.out client2.err ui.log; do show "$f"; done
  exit 1
fi
echo "Pelorin under Wine: all checks passed"
exit 0
