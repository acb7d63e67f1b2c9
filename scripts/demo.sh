#!/usr/bin/env bash
# Shows the status client at work: the reference status server (statusd) and
# Pelorin on loopback, a spool directory of demonstration printers, a registry
# file and the reference alert UI module (orvelpop), all in a temporary directory.
# statusd prints what it receives (<-) and sends (->); orvelpop prints what it
# would show. The update launcher has its own: scripts/demo-launcher.sh BIN_DIR.
set -euo pipefail
BIN=$(realpath "${1:?usage: scripts/demo.sh BIN_DIR}")
for program in statusd Pelorin orvelpop.so; do
  [ -e "$BIN/$program" ] || { echo "demo: $BIN/$program is missing (build first)" >&2; exit 1; }
done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/pelorin-demo.XXXXXX")
SERVER_PID= CLIENT_PID=
cleanup() {
  for pid in $CLIENT_PID $SERVER_PID; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT
cd "$WORK"

if [ -t 1 ]; then BOLD=$'\033[1m' PLAIN=$'\033[0m'; else BOLD= PLAIN=; fi
heading() { printf '\n%s== %s%s\n' "$BOLD" "$*" "$PLAIN"; }

# Prints the lines a log gained since the last call for it, indented.
declare -A SHOWN
show_new() {
  local file=$1 from=${SHOWN[$1]:-0} total
  total=$(wc -l <"$file")
  [ "$total" -gt "$from" ] && tail -n "+$((from + 1))" "$file" | head -n "$((total - from))" | sed 's/^/  /'
  SHOWN[$file]=$total
}

# Waits (at most SECONDS) until FILE holds at least COUNT lines containing TEXT.
wait_for() {
  local file=$1 text=$2 count=$3 seconds=$4 i
  for ((i = 0; i < seconds * 20; i++)); do
    [ "$(grep -cF -- "$text" "$file" 2>/dev/null || true)" -ge "$count" ] && return 0
    sleep 0.05
  done
  echo "demo: gave up waiting for \"$text\" in $(basename "$file"); the logs so far:" >&2
  for f in statusd.log pelorin.log; do echo "-- $f" >&2; cat "$f" >&2 2>/dev/null || true; done
  return 1
}

# A printer file is replaced by renaming a finished one into place, as spoolers do.
printer() { # FILE-NAME then key=value lines
  local name=$1
  shift
  printf '%s\n' "$@" >"spool/$name.writing"
  mv "spool/$name.writing" "spool/printers/$name.printer"
}

heading "The demonstration printers (spool directory $WORK/spool)"
mkdir -p spool/printers events
chmod 700 events
printer Office name=Office "driver=Laser 5" port=IP_10.0.0.5 attributes=0x8 status=0
printer Lab name=Lab "driver=Inkjet 2" port=socket://127.0.0.1:9100 status=0x1
echo "Office,winspool,IP_10.0.0.5" >spool/default
for f in spool/printers/*.printer; do echo "  $f: $(tr '\n' ' ' <"$f")"; done

heading "The client's settings (registry file, PELORIN_REGISTRY)"
cat >registry.reg <<REG
REGEDIT4

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Dunmere\\V-KN Pelorin]
"UIModuleName"="$BIN/orvelpop.so"
"Locale"="en-gb"
"EnumPoll"=dword:00000001
"TriesPerTime"=dword:00000001
"MaxTime"=dword:00000002
REG
sed 's/^/  /' registry.reg

# statusd's part: after the opening sequence an alert; then it waits for the
# printer list and the queue change this script causes, and ends with QUIT.
cat >server.script <<'SCRIPT'
expect GET ALERTS_ON_OFF 15
wait 1
alert show Id=1 Severity=WARNING NotifyBy=POP-UP_SYSTRAY PrinterName=Office DriverName="Laser 5" ShortDescription="Toner low" Caption=Office
expect GET ICON 10
expect ENUM 20
expect QUEUE PRINTING 20
wait 0.5
quit
SCRIPT

"$BIN/statusd" --port 0 --script server.script --once </dev/null >statusd.log 2>&1 &
SERVER_PID=$!
wait_for statusd.log "== listening on" 1 10
PORT=$(sed -n 's/^== listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' statusd.log | head -n 1)

heading "Starting statusd on 127.0.0.1:$PORT and Pelorin 127.0.0.1:$PORT"
env PELORIN_REGISTRY="$WORK/registry.reg" PELORIN_SPOOLER="dir:$WORK/spool" \
  PELORIN_EVENTS_DIR="$WORK/events" ORVELPOP_ANSWER=yes \
  "$BIN/Pelorin" "127.0.0.1:$PORT" </dev/null >pelorin.log 2>&1 &
CLIENT_PID=$!

heading "1. The opening sequence: version, locale, tray texts, printers, queues"
wait_for statusd.log "<- GET ALERTS_ON_OFF" 1 15
sleep 0.3
show_new statusd.log
echo "  -- the alert UI module (on Pelorin's standard error):"
show_new pelorin.log

heading "2. An alert: the client asks for the driver's icon, then shows it"
wait_for pelorin.log "[orvelpop] alert 1" 1 15
sleep 0.2
show_new statusd.log
echo "  -- the alert UI module:"
show_new pelorin.log

heading "3. A printer is added: the poll notices it and the client sends ENUM"
printer Reception name=Reception "driver=Laser 5" port=IP_10.0.0.9 status=0
wait_for statusd.log "<- ENUM DEVICE" 2 15
sleep 0.2
show_new statusd.log

heading "4. A job starts on Office (status=0x400): the client sends QUEUE PRINTING"
printer Office name=Office "driver=Laser 5" port=IP_10.0.0.5 attributes=0x8 status=0x400
wait_for statusd.log "<- QUEUE PRINTING" 1 15
sleep 0.2
show_new statusd.log

heading "5. statusd sends QUIT: Pelorin closes the connection and ends"
# A watchdog ends Pelorin if it has not ended within 10 seconds.
(for _ in $(seq 200); do sleep 0.05; done
  touch gave-up
  kill "$CLIENT_PID") >/dev/null 2>&1 &
WATCHDOG=$!
status=0
wait "$CLIENT_PID" || status=$?
kill "$WATCHDOG" 2>/dev/null || true
CLIENT_PID=
wait "$SERVER_PID" 2>/dev/null || true
SERVER_PID=
show_new statusd.log
show_new pelorin.log
if [ -e gave-up ]; then
  echo "Pelorin did not end within 10 seconds" >&2
  exit 1
fi
echo "Pelorin's exit code: $status (0: its last connection ended in order)"
