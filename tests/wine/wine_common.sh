# shellcheck shell=bash
# Shared by the Wine scenarios that run Pelorin.exe; each works in a scratch
# directory of its own (enter_scratch). Wine's output goes to files only: a Wine
# service started by one of these calls would hold a pipe open, and a reader
# waiting on it would never see its end.

# A new scratch directory, WORK, made the working directory.
enter_scratch() {
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  cd "$WORK" || exit 1
}

# Background processes of the scenario, ended and waited for by stop_started.
PIDS=()
stop_started() {
  local p
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null; done
}

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
show() { echo "--- $1:" >&2; tr -d '\r' <"$1" >&2 2>/dev/null; }
# Waits for a program start_program started; fails with WHAT unless it ended with
# STATUS (124: its time ran out).
expect_exit() {
  local pid=$1 want=$2 what=$3 status=0
  wait "$pid" || status=$?
  [ "$status" = "$want" ] || fail "$what: exit status $status, expected $want (124: still running at its limit)"
}

# Waits up to SECONDS for a line of FILE containing TEXT.
wait_for() {
  local text=$1 file=$2 seconds=$3 i
  for ((i = 0; i < seconds * 10; i++)); do
    grep -qF -- "$text" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Runs a program of the prefix in the background, ended after SECONDS, with its
# output in NAME.out and NAME.err; its process id is then in STARTED_PID.
start_program() {
  local name=$1 seconds=$2
  shift 2
  timeout -k 5 "$seconds" wine "$@" </dev/null >"$name.out" 2>"$name.err" &
  STARTED_PID=$!
  PIDS+=("$STARTED_PID")
}

# Waits for the line "listening on 127.0.0.1:PORT" of the server started as NAME
# and sets PORT; ends the scenario when it does not come within a minute.
# statusd.exe running WORK/script.txt once, for at most LIMIT seconds: sets
# SERVER_PID and, once it listens, PORT.
start_statusd() {
  start_program server "$1" "$STATUSD" --port 0 --script "$(windows_path "$WORK/script.txt")" --once
  SERVER_PID=$STARTED_PID
  wait_listening server
}

wait_listening() {
  if ! wait_for 'listening on 127.0.0.1:' "$1.out" 60; then
    show "$1.out"
    show "$1.err"
    echo "FAIL: $1 did not start listening" >&2
    exit 1
  fi
  # shellcheck disable=SC2034 # read by the scenarios
  PORT=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$1.out" | head -n 1)
}

windows_path() {
  winepath -w "$1" </dev/null >winpath.txt 2>/dev/null
  tr -d '\r\n' <winpath.txt
}

# The client's settings. A key left by an earlier run in the same prefix (an
# UIEnabled the client wrote) is removed first.
SETTINGS_KEY='HKLM\SOFTWARE\Dunmere\V-KN Pelorin'
clear_settings() {
  wine reg delete "$SETTINGS_KEY" /f </dev/null >reg.out 2>&1
}
set_value() {
  wine reg add "$SETTINGS_KEY" /v "$1" /t "$2" /d "$3" /f </dev/null >>reg.out 2>&1 ||
    fail "wine reg add $1"
}

# A Wine prefix of the scenario's own in WORK/prefix, with the null graphics driver
# (the hidden window needs a desktop, the machine has no display), served by a
# wineserver of its own that stop_prefix ends.
fresh_prefix() {
  export WINEPREFIX=$WORK/prefix WINEDEBUG=-all
  wineboot -i </dev/null >wineboot.out 2>&1 || fail "wineboot"
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >>reg.out 2>&1
  # The desktop started with the prefix has no usable driver: the next program
  # starts a new one, with the null driver.
  wineserver -k </dev/null >/dev/null 2>&1
  wineserver -w </dev/null >/dev/null 2>&1
}
stop_prefix() {
  wineserver -k </dev/null >/dev/null 2>&1
  wineserver -w </dev/null >/dev/null 2>&1
}
