#!/usr/bin/env bash
# Pelorin.exe with printers in the Wine prefix of the run (WINEPREFIX, WINEDEBUG set
# by ./dev): the opening sequence up to its ENUM message, byte for byte, with the
# ports classified by the port information component over COM.
#
# Wine's spooler lists the printers defined below its registry key with exactly
# the fields written there. It has no change notifications, so the QUEUE pass of
# the opening fails with 1 and the connection ends right after ENUM: the printer
# change scenarios run natively, and this one stops at the ENUM message.
set -u
HERE=$(dirname "$(realpath "$0")")
CLIENT=$(realpath "$1")
RECORDER=$(realpath "$2")
RECORDUI=$(realpath "$3")
# shellcheck source-path=SCRIPTDIR source=wine_common.sh
source "$HERE/wine_common.sh"
enter_scratch pelorin-wine-printers

# The spooler lists the printers in the order of their key names. Kiosk's port is
# of no kind the component knows, so it is left out; Hall is the default printer
# by the profile entry alone, and Office is shared.
PRINTERS='HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Print\Printers'
PROFILE='HKEY_CURRENT_USER\Software\Microsoft\Windows NT\CurrentVersion\Windows'
NAMES=(Annex Hall Kiosk Office Press)
# NAME PORT DRIVER ATTRIBUTES STATUS, as a section of a registry file.
printer_section() {
  printf '[%s\\%s]\r\n"Name"="%s"\r\n"Port"="%s"\r\n"Printer Driver"="%s"\r\n' \
    "$PRINTERS" "$1" "$1" "$2" "$3"
  printf '"Attributes"=dword:%08x\r\n"Status"=dword:%08x\r\n\r\n' "$4" "$5"
}
{
  printf 'REGEDIT4\r\n\r\n'
  printer_section Annex 'socket://127.0.0.1:9101/' 'Label Maker' 0 0
  printer_section Hall 'LPT1:' 'Ink 2' 0 1
  printer_section Kiosk 'NUL:' 'Kiosk Driver' 0 0
  printer_section Office 'IP_10.0.0.7' 'Laser 5' 8 0
  printer_section Press 'lpd://press.invalid/raw' 'Press 9' 0 0x400
  printf '[%s]\r\n"Device"="Hall,winspool,LPT1:"\r\n' "$PROFILE"
} >printers.reg
# The later scenarios of the prefix expect a spooler without printers.
{
  printf 'REGEDIT4\r\n\r\n'
  for name in "${NAMES[@]}"; do printf '[-%s\\%s]\r\n\r\n' "$PRINTERS" "$name"; done
  printf '[%s]\r\n"Device"=-\r\n' "$PROFILE"
} >no-printers.reg
import_registry() {
  wine regedit /S "$(windows_path "$WORK/$1")" </dev/null >>reg.out 2>&1
}
trap 'stop_started; import_registry no-printers.reg; rm -rf "$WORK"' EXIT
import_registry printers.reg || fail "the printers could not be defined"

clear_settings
set_value UIModuleName REG_SZ "$(windows_path "$RECORDUI")"
set_value Locale REG_SZ de-de
# No retry before the quit request below ends the client.
set_value TriesPerTime REG_DWORD 1
set_value MaxTime REG_DWORD 60
set_value LogFile REG_SZ "$(windows_path "$WORK/pelorin.log")"
RECORDUI_LOG=$(windows_path "$WORK/ui.log")
export RECORDUI_LOG

start_program recorder 90 "$RECORDER" "$(windows_path "$WORK/received.bin")" 60000
RECORDER_PID=$STARTED_PID
wait_listening recorder

start_program client 90 "$CLIENT" "127.0.0.1:$PORT"
CLIENT_PID=$STARTED_PID

wait "$RECORDER_PID"
status=$?
[ "$status" = 0 ] || fail "the client did not connect and close its connection (recorder status $status)"

# A host's dotted address is its port text; press.invalid never resolves, so its
# name stays. Nothing follows the ENUM message.
printf '%s\r\n' 'VERSION 100' '' 'LOCALE de-de' '' 'GET SYSTRAY_TEXT' '' \
  'ENUM DEVICE' 'PrinterName=Annex' 'DriverName=Label Maker' 'PortName=127.0.0.1' \
  'PortNumber=9101' 'PortType=NETWORK' 'isDefault=false' 'isShared=false' \
  'ENUM DEVICE' 'PrinterName=Hall' 'DriverName=Ink 2' 'PortName=LPT1:' \
  'PortNumber=0' 'PortType=DIRECT' 'isDefault=true' 'isShared=false' \
  'ENUM DEVICE' 'PrinterName=Office' 'DriverName=Laser 5' 'PortName=10.0.0.7' \
  'PortNumber=9100' 'PortType=NETWORK' 'isDefault=false' 'isShared=true' \
  'ENUM DEVICE' 'PrinterName=Press' 'DriverName=Press 9' 'PortName=press.invalid' \
  'PortNumber=515' 'PortType=NETWORK' 'isDefault=false' 'isShared=false' \
  '' >expected.bin
cmp -s expected.bin received.bin || {
  fail "the opening differs from the expected bytes"
  diff <(sed -n l expected.bin) <(sed -n l received.bin) >&2
}

# A client started with the quit option stops the running one, in order; its
# last connection ended with 1, from the QUEUE pass, as its log says.
timeout -k 5 30 wine "$CLIENT" "127.0.0.1:$PORT" q </dev/null >quit.out 2>quit.err
status=$?
[ "$status" = 0 ] || fail "Pelorin.exe with the quit option: exit status $status"
expect_exit "$CLIENT_PID" 0 "Pelorin.exe"
grep -q "^Pelorin: connection to 127.0.0.1:$PORT ended (.*, 1); " pelorin.log ||
  fail "the log does not give the last connection's code 1: $(tr -d '\r' <pelorin.log 2>/dev/null)"

if [ "$failures" != 0 ]; then
  for f in recorder.err client.out client.err quit.err; do show "$f"; done
  exit 1
fi
echo "Pelorin with printers under Wine: all checks passed"
exit 0
