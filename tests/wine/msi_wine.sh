#!/usr/bin/env bash
# The installer in a fresh Wine prefix: a silent installation with the server's
# address, the files in Program Files, the settings, the port component's class
# and the start at logon in the 32-bit view; the client started as the Run key
# says, against statusd.exe, through its opening to QUIT; a newer package
# replacing this one; and the removal leaving nothing behind.
#   msi_wine.sh MSI STATUSD WIXL WXS BINDIR VERSION
set -u
HERE=$(dirname "$(realpath "$0")")
MSI=$(realpath "$1")
STATUSD=$(realpath "$2")
WIXL=$3
WXS=$(realpath "$4")
BINDIR=$(realpath "$5")
VERSION=$6
# shellcheck source-path=SCRIPTDIR source=wine_common.sh
source "$HERE/wine_common.sh"
enter_scratch pelorin-msi-wine
trap 'stop_started; stop_prefix; rm -rf "$WORK"' EXIT
fresh_prefix

INSTALLED="$WINEPREFIX/drive_c/Program Files (x86)/Pelorin"
CLASS_KEY='HKCR\CLSID\{5A5AA0AA-1DEB-4683-96B0-B43301E83971}\InprocServer32'
RUN_KEY='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Run'

# The value NAME of KEY in the 32-bit view as "TYPE DATA", else nothing.
value_of() { # KEY NAME
  wine reg query "$1" /v "$2" /reg:32 </dev/null 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$2 *\(REG_[A-Z_]*\) *\(.*\)$/\1 \2/p"
}
default_of() { # KEY
  wine reg query "$1" /reg:32 </dev/null 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *(Default) *\(REG_[A-Z_]*\) *\(.*\)$/\1 \2/p'
}
expect_value() { # WHAT GOT WANT
  [ "$2" = "$3" ] || fail "$1: '$2', not '$3'"
}
install() { # MSI ARGUMENTS...
  local package=$1
  shift
  timeout 120 wine msiexec /i "$(windows_path "$package")" /qn "$@" </dev/null >msiexec.out 2>&1 ||
    fail "msiexec /i $(basename "$package") $*: exit status $?"
}

cat >script.txt <<'EOT'
expect GET ALERTS_ON_OFF 60
quit
EOT
start_statusd 200

install "$MSI" SERVERNAME=127.0.0.1 SERVERPORT="$PORT"
expect_value "installed files" "$(cd "$INSTALLED" 2>/dev/null && ls | tr '\n' ' ')" \
  "Pelorin.exe orvelpop.dll portinfo.dll update_quillet.exe "
cmp -s "$INSTALLED/Pelorin.exe" "$BINDIR/Pelorin.exe" || fail "the installed Pelorin.exe is not the built one"
SETTINGS='HKLM\SOFTWARE\Dunmere\V-KN Pelorin'
expect_value ServerName "$(value_of "$SETTINGS" ServerName)" "REG_SZ 127.0.0.1"
expect_value ServerPort "$(value_of "$SETTINGS" ServerPort)" "$(printf 'REG_DWORD 0x%x' "$PORT")"
wine reg query "$SETTINGS" /reg:64 </dev/null >/dev/null 2>&1 && fail "the settings are in the 64-bit view"
expect_value "the class's server" "$(default_of "$CLASS_KEY")" \
  'REG_SZ C:\Program Files (x86)\Pelorin\portinfo.dll'
expect_value ThreadingModel "$(value_of "$CLASS_KEY" ThreadingModel)" "REG_SZ Apartment"
RUN=$(value_of "$RUN_KEY" Pelorin)
expect_value "the Run key's Pelorin" "$RUN" 'REG_SZ "C:\Program Files (x86)\Pelorin\Pelorin.exe" /auto'

# The logon's start: the Run key's command line, the server from the settings.
COMMAND=${RUN#REG_SZ }
PROGRAM=${COMMAND#\"}
PROGRAM=${PROGRAM%%\"*}
start_program client 120 "$PROGRAM" "${COMMAND##*\" }"
CLIENT_PID=$STARTED_PID
expect_exit "$CLIENT_PID" 0 "the installed Pelorin.exe"
expect_exit "$SERVER_PID" 0 "statusd.exe"
grep -q '^<- VERSION' server.out || fail "no opening from the installed client"
grep -q '^<- ENUM' server.out || fail "no ENUM from the installed client"
grep -q '^<- GET ALERTS_ON_OFF' server.out || fail "the opening did not reach GET ALERTS_ON_OFF"

# A newer package of the same upgrade code replaces this one: one product left.
# (Windows Installer compares the first three fields of the version only.)
NEWER_VERSION=${VERSION%.*}.$((${VERSION##*.} + 1))
NEWER=$WORK/pelorin-newer.msi
(cd "$BINDIR" && "$WIXL" -a x86 -D Version="$NEWER_VERSION" -D BinDir=. -o "$NEWER" "$WXS") >wixl.out 2>&1 ||
  fail "wixl: $(cat wixl.out)"
install "$NEWER" SERVERNAME=status.example.net SERVERPORT=5226
wine reg query 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall' /s /reg:32 </dev/null 2>/dev/null |
  tr -d '\r' >uninstall.txt
expect_value "installed products named Pelorin" "$(grep -c 'DisplayName *REG_SZ *Pelorin$' uninstall.txt)" 1
grep -q "DisplayVersion *REG_SZ *$NEWER_VERSION$" uninstall.txt || fail "the newer version is not the one installed"
expect_value "ServerName after the upgrade" "$(value_of "$SETTINGS" ServerName)" "REG_SZ status.example.net"

timeout 120 wine msiexec /x "$(windows_path "$NEWER")" /qn </dev/null >msiexec.out 2>&1 ||
  fail "msiexec /x: exit status $?"
[ -e "$INSTALLED" ] && fail "the removal left $(ls "$INSTALLED" | tr '\n' ' ') in Program Files"
for key in "$SETTINGS" 'HKCR\CLSID\{5A5AA0AA-1DEB-4683-96B0-B43301E83971}'; do
  wine reg query "$key" /reg:32 </dev/null >/dev/null 2>&1 && fail "the removal left $key"
done
[ -n "$(value_of "$RUN_KEY" Pelorin)" ] && fail "the removal left the Run key's Pelorin"

if [ "$failures" != 0 ]; then
  for f in server.out server.err client.out client.err msiexec.out; do show "$f"; done
  exit 1
fi
echo "The installer under Wine: all checks passed"
exit 0
