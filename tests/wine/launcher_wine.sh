#!/usr/bin/env bash
# update_quillet.exe in the Wine prefix of the run (WINEPREFIX, WINEDEBUG set by
# ./dev): the JRE path from HKLM, "\bin" appended with ";" before it on the
# patcher's Path, and the exit codes.
set -u
LAUNCHER=$(realpath "$1")
PATCHER=$(realpath "$2")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/pelorin-launcher-wine.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_status() { [ "$1" = "$2" ] || fail "$3: exit status $1, expected $2"; }

KEY='SOFTWARE\PelorinTests\Quillet'
cp "$PATCHER" patcher.exe
export PELORIN_RECORD_FILE="$WORK/record.txt"
# The patcher writes its record whole and renames it into place.
wait_record() {
  for _ in $(seq 500); do [ -f record.txt ] && break; sleep 0.02; done
  tr -d '\r' <record.txt >record.lf 2>/dev/null
}
write_properties() {
  printf '%s\r\n' "QL_JRE_REGISTRY_KEY=$KEY$1" 'QL_JRE_REGISTRY_VALUE=JavaHome' \
    "QL_DEFAULT_JRE_DIR=$2" "QL_PATCHER_EXECUTABLE_PATH=$3" 'QL_PATCHER_PARAMETERS=-x "y z"' \
    >update_quillet.properties
}

# No properties file: -1.
wine "$LAUNCHER" -debug >out.txt 2>err.txt
expect_status $? 255 "no properties"
tr -d '\r' <err.txt >err.lf
printf '%s\n' 'ENTERING DEBUG MODE...' 'Opening properties file...' \
  'Problems opening properties file...' | cmp -s - err.lf || fail "no properties log: $(cat err.lf)"

# The registry value, set with wine reg, gives the patcher's Path.
wine reg add "HKLM\\$KEY" /v JavaHome /d 'C:\jre' /f >/dev/null 2>&1 || fail "wine reg add"
write_properties '' '' patcher.exe
wine "$LAUNCHER" >out.txt 2>err.txt
expect_status $? 1 "registry path"
[ -s out.txt ] || [ -s err.txt ] && fail "output without -debug: $(cat out.txt err.txt)"
wait_record
grep -qix 'env=path=.*;C:\\jre\\bin' record.lf || fail "patcher Path: $(grep -i '^env=path=' record.lf)"
grep -qx 'argv\[0\]=patcher.exe' record.lf || fail "patcher argv[0]"
grep -qx 'argv\[1\]=-x' record.lf && grep -qx 'argv\[2\]=y z' record.lf || fail "patcher arguments"
rm -f record.txt

# With -debug the log shows the lookup and the suffix.
wine "$LAUNCHER" -debug >out.txt 2>err.txt
expect_status $? 1 "registry path, debug"
tr -d '\r' <err.txt >err.lf
for line in 'Retrieving JRE path from registry, try # >>0<<' \
  "Opening the registry key $KEY..." 'Results for getQuilletJREPath >>C:\jre<<' \
  'JRE path string processing...' 'patcher.exe -x "y z"'; do
  grep -qxF "$line" err.lf || fail "debug log lacks: $line"
done

# A patcher that cannot be started: 0.
write_properties '' '' missing-patcher.exe
wine "$LAUNCHER" >out.txt 2>err.txt
expect_status $? 0 "missing patcher"

# The value written while the launcher pauses after an empty attempt: a later
# attempt finds it, after a real pause of 2 s. (The ten attempts without a value
# are the launcher's unit tests, on a clock of their own.)
wine reg delete "HKLM\\$KEY" /v JavaHome /f >/dev/null 2>&1 || fail "wine reg delete"
write_properties '' '' patcher.exe
rm -f record.txt
started=$(date +%s%N)
timeout 120 wine "$LAUNCHER" -debug >out.txt 2>err.txt &
launcher=$!
for _ in $(seq 1000); do grep -q '^Delaying' err.txt 2>/dev/null && break; sleep 0.01; done
wine reg add "HKLM\\$KEY" /v JavaHome /d 'C:\jre2' /f >/dev/null 2>&1 || fail "wine reg add, later"
wait "$launcher"
expect_status $? 1 "value after a pause"
took=$((($(date +%s%N) - started) / 1000000))
[ "$took" -ge 2000 ] || fail "value after a pause: done in $took ms, before the pause ended"
tr -d '\r' <err.txt >err.lf
for line in 'Delaying - Empty JRE path retrieved...' 'Results for getQuilletJREPath >>C:\jre2<<'; do
  grep -qxF "$line" err.lf || fail "value after a pause, log lacks: $line"
done
wait_record
grep -qix 'env=path=.*;C:\\jre2\\bin' record.lf || fail "patcher Path: $(grep -i '^env=path=' record.lf)"

[ "$failures" = 0 ] && echo "launcher under Wine: all checks passed"
exit $((failures > 0))
