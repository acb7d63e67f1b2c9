#!/usr/bin/env bash
# Shows update_quillet at work: a properties file and a registry file in a
# temporary directory, the sample patcher, and the launcher's whole debug log.
set -euo pipefail
BIN=$(realpath "${1:?usage: scripts/demo-launcher.sh BIN_DIR}")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quillet-demo.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

cat >registry.reg <<'REG'
REGEDIT4

[HKEY_LOCAL_MACHINE\SOFTWARE\Dunmere\Quillet]
"JavaHome"="/opt/quillet/jre"
REG
cat >update_quillet.properties <<PROPS
QL_JRE_REGISTRY_KEY=SOFTWARE\\Dunmere\\Quillet
QL_JRE_REGISTRY_VALUE=JavaHome
QL_DEFAULT_JRE_DIR=$WORK
QL_PATCHER_EXECUTABLE_PATH=$BIN/sample_patcher
QL_PATCHER_PARAMETERS=--check "release channel"
PROPS

echo "== $WORK/update_quillet.properties"
cat update_quillet.properties
echo "== $WORK/registry.reg (PELORIN_REGISTRY)"
cat registry.reg
echo "== update_quillet -debug (its log on standard error), in a small environment"
status=0
env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 PELORIN_REGISTRY="$WORK/registry.reg" \
  PELORIN_RECORD_FILE="$WORK/patcher.txt" "$BIN/update_quillet" -debug || status=$?
echo "== exit status $status (1: the patcher was started)"
# The launcher does not wait for the patcher; the sample patcher reports here.
for _ in $(seq 250); do [ -f patcher.txt ] && break; sleep 0.02; done
echo "== what the sample patcher received"
cat patcher.txt 2>/dev/null || echo "(nothing)"
