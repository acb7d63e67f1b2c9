#!/usr/bin/env bash
# Checks what a release build installs.
#   install_test.sh layout BUILD [SANITIZED_PROGRAM]
#     cmake --install into a temporary prefix: the files and links, no sanitizer
#     runtime in the installed binaries (SANITIZED_PROGRAM, a program of a
#     sanitizer build, shows that the check sees one), and the installed client
#     loading its module from its own directory, run against the installed statusd.
#   install_test.sh deb BUILD
#     cpack -G DEB into a temporary directory: the package's files, its
#     dependencies, the session files written for /usr, and lintian's verdict.
set -euo pipefail
MODE=${1:?usage: install_test.sh layout|deb BUILD [SANITIZED_PROGRAM]}
BUILD=$(realpath "${2:?usage: install_test.sh layout|deb BUILD [SANITIZED_PROGRAM]}")
SANITIZED=${3:-}
[ -f "$BUILD/cmake_install.cmake" ] && [ -x "$BUILD/bin/Pelorin" ] || {
  echo "install_test: $BUILD is not a built release build (./dev build native)" >&2
  exit 1
}
LIBDIR=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$BUILD/CMakeCache.txt")
# The alert UI modules the build made and installs with the programs.
MODULES=(orvelpop.so)
[ -f "$BUILD/bin/desktopui.so" ] && MODULES+=(desktopui.so)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/pelorin-install.XXXXXX")
PIDS=
cleanup() {
  for pid in $PIDS; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

FAILED=0
fail() {
  echo "FAIL: $*" >&2
  FAILED=1
}

# The sorted list of files and links below a directory, links with their target.
tree_of() {
  find "$1" -type f -printf '%P\n' -o -type l -printf '%P -> %l\n' | sort
}

expect_tree() { # DIR, then the expected lines
  local dir=$1
  shift
  local want got
  want=$(printf '%s\n' "$@" | sort)
  got=$(tree_of "$dir")
  [ "$want" = "$got" ] || fail "the installed files differ from the expected ones:
$(diff <(echo "$want") <(echo "$got") || true)"
}

expect_line() { # FILE LINE
  grep -qxF -- "$2" "$1" || fail "$(basename "$1") lacks the line: $2 (it holds: $(tr '\n' '|' <"$1"))"
}

# True when a binary carries a sanitizer runtime: linked to one, or built with one
# in (a statically linked runtime still defines __asan_init).
sanitized() {
  readelf -d "$1" | grep -Eq 'NEEDED.*lib(asan|ubsan)' && return 0
  readelf -Ws "$1" | grep -Eq ' (__asan_init|__ubsan_handle_[a-z_]*)$' && return 0
  return 1
}

layout() {
  local prefix=$WORK/prefix programs=$LIBDIR/pelorin
  cmake --install "$BUILD" --prefix "$prefix" >"$WORK/install.log"
  expect_tree "$prefix" \
    "bin/Pelorin -> ../$programs/Pelorin" \
    "bin/update_quillet -> ../$programs/update_quillet" \
    "$programs/Pelorin" "$programs/update_quillet" "${MODULES[@]/#/$programs/}" \
    lib/systemd/user/pelorin.service etc/xdg/autostart/pelorin.desktop \
    "${DOCS[@]}"
  expect_line "$prefix/lib/systemd/user/pelorin.service" "ExecStart=$prefix/bin/Pelorin /auto"
  expect_line "$prefix/lib/systemd/user/pelorin.service" "Restart=on-failure"
  check_unit "$prefix/lib/systemd/user/pelorin.service" "$prefix/share/man"
  check_manual_pages "$prefix/share/man/man1"/*.1.gz
  expect_line "$prefix/etc/xdg/autostart/pelorin.desktop" "Exec=$prefix/bin/Pelorin /auto"

  local binary
  for binary in Pelorin update_quillet "${MODULES[@]}"; do
    if sanitized "$prefix/$programs/$binary"; then fail "the installed $binary carries a sanitizer runtime"; fi
  done
  if [ -n "$SANITIZED" ] && ! sanitized "$SANITIZED"; then
    fail "the sanitizer check does not see the runtime in $SANITIZED"
  fi

  cmake --install "$BUILD" --prefix "$prefix" --component testing >>"$WORK/install.log"
  for binary in "$programs/statusd" "$programs/recordui.so" share/man/man1/statusd.1.gz; do
    [ -e "$prefix/$binary" ] || fail "the testing component did not install $binary"
  done
  check_manual_pages "$prefix/share/man/man1/statusd.1.gz"
  run_installed_client "$prefix"
}

# The documentation both installations carry, below the prefix.
DOCS=(share/man/man1/Pelorin.1.gz share/man/man1/update_quillet.1.gz
  share/doc/pelorin/copyright share/doc/pelorin/changelog.gz)

# Every page formats without a warning of man (groff), and names its program.
check_manual_pages() {
  local page
  for page in "$@"; do
    local warnings
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) ||
      fail "man cannot format $page"
    [ -z "$warnings" ] || fail "man warns about $page: $warnings"
    local name
    name=$(basename "$page" .1.gz)
    LC_ALL=C.UTF-8 man -l "$page" 2>/dev/null | grep -q "^NAME" || fail "$page has no NAME section"
    zcat "$page" | grep -qF ".B $name" || fail "$page does not name $name"
  done
}

# The user unit: systemd reads it without complaint (its Documentation= page found
# among the installed ones), and its sandbox rates at most MEDIUM; the score goes
# to the test's output.
check_unit() { # UNIT MANPATH
  local unit=$1 runtime=$WORK/runtime
  mkdir -p "$runtime"
  chmod 700 "$runtime"
  XDG_RUNTIME_DIR=$runtime MANPATH=$2 systemd-analyze verify --user "$unit" >"$WORK/verify.log" 2>&1 ||
    fail "systemd-analyze verify: $(cat "$WORK/verify.log")"
  [ -s "$WORK/verify.log" ] && fail "systemd-analyze verify complains: $(cat "$WORK/verify.log")"
  XDG_RUNTIME_DIR=$runtime systemd-analyze security --user --offline=true "$unit" \
    >"$WORK/security.log" 2>&1 || true
  local score
  score=$(sed -n 's/^→ Overall exposure level for [^:]*: \([0-9.]*\) .*/\1/p' "$WORK/security.log")
  echo "systemd-analyze security --user: $(grep '^→' "$WORK/security.log")"
  [ -n "$score" ] || { fail "no score from systemd-analyze security: $(cat "$WORK/security.log")"; return; }
  awk -v s="$score" 'BEGIN { exit !(s <= 6.9) }' || fail "the unit's exposure is $score, above MEDIUM"
  local setting
  for setting in NoNewPrivileges LockPersonality RestrictRealtime SystemCallArchitectures \
    PrivateTmp 'RestrictAddressFamilies=~AF_PACKET' 'SystemCallFilter=~@mount'; do
    grep -q "^✓ $setting" "$WORK/security.log" || fail "systemd does not see $setting in effect"
  done
  # full, not strict: the user's configuration and the started programs write.
  grep -q "^✗ ProtectSystem=.*very limited write access" "$WORK/security.log" ||
    fail "systemd does not see ProtectSystem=full"
}

# Waits (at most SECONDS) until FILE holds TEXT.
wait_for() { # FILE TEXT SECONDS
  local i
  for ((i = 0; i < $3 * 20; i++)); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

# The installed client, started through its link from a directory without any
# module and with the default module name, has to find orvelpop in its own
# directory; the installed statusd ends the connection with QUIT.
run_installed_client() {
  local prefix=$1 run=$WORK/run server client status=0
  mkdir -p "$run/cwd" "$run/events"
  chmod 700 "$run/events"
  printf '%s\n' 'expect GET ALERTS_ON_OFF 15' quit >"$run/server.script"
  "$prefix/$LIBDIR/pelorin/statusd" --port 0 --script "$run/server.script" --once \
    </dev/null >"$run/statusd.log" 2>&1 &
  server=$!
  PIDS="$server"
  wait_for "$run/statusd.log" "== listening on" 10 || {
    fail "the installed statusd did not start: $(cat "$run/statusd.log")"
    return
  }
  local port
  port=$(sed -n 's/^== listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$run/statusd.log" | head -n 1)
  (cd "$run/cwd" && exec env -u LD_LIBRARY_PATH PELORIN_REGISTRY="$run/registry.reg" \
    PELORIN_SPOOLER="dir:$run/spool" PELORIN_EVENTS_DIR="$run/events" timeout 30 "$prefix/bin/Pelorin" "127.0.0.1:$port" \
    </dev/null >"$run/pelorin.log" 2>&1) &
  client=$!
  PIDS="$server $client"
  wait "$client" || status=$?
  wait "$server" 2>/dev/null || true
  PIDS=
  grep -qF "[orvelpop] alert UI started" "$run/pelorin.log" ||
    fail "the installed client did not load its module: $(cat "$run/pelorin.log")"
  [ "$status" = 0 ] || fail "the installed client ended with $status, not 0 after QUIT:
$(cat "$run/pelorin.log")
-- statusd:
$(cat "$run/statusd.log")"
}

deb() {
  cpack --config "$BUILD/CPackConfig.cmake" -G DEB -B "$WORK/package" >"$WORK/cpack.log" ||
    { cat "$WORK/cpack.log" >&2; fail "cpack failed"; return; }
  local packages=("$WORK"/package/pelorin_*.deb)
  [ ${#packages[@]} = 1 ] && [ -f "${packages[0]}" ] || { fail "no single pelorin_*.deb: ${packages[*]}"; return; }
  local package=${packages[0]} root=$WORK/root
  dpkg-deb -x "$package" "$root"
  expect_tree "$root" \
    "usr/bin/Pelorin -> ../lib/pelorin/Pelorin" \
    "usr/bin/update_quillet -> ../lib/pelorin/update_quillet" \
    usr/lib/pelorin/Pelorin usr/lib/pelorin/update_quillet "${MODULES[@]/#/usr/lib/pelorin/}" \
    usr/lib/systemd/user/pelorin.service etc/xdg/autostart/pelorin.desktop "${DOCS[@]/#/usr/}"
  expect_line "$root/usr/lib/systemd/user/pelorin.service" "ExecStart=/usr/bin/Pelorin /auto"
  expect_line "$root/etc/xdg/autostart/pelorin.desktop" "Exec=/usr/bin/Pelorin /auto"
  local depends
  depends=$(dpkg-deb -f "$package" Depends)
  case "$depends" in
    *libc6*libstdc++6*) ;;
    *) fail "the dependencies do not come from the binaries: $depends" ;;
  esac
  case "$depends" in *asan* | *ubsan*) fail "the package depends on a sanitizer: $depends" ;; esac
  dpkg-deb --ctrl-tarfile "$package" | tar -xO ./conffiles >"$WORK/conffiles"
  expect_line "$WORK/conffiles" /etc/xdg/autostart/pelorin.desktop
  # Nothing to run at installation: the modules are no libraries others link.
  dpkg-deb --ctrl-tarfile "$package" | tar -t >"$WORK/control.list"
  grep -Eq '(postinst|postrm|preinst|prerm)$' "$WORK/control.list" &&
    fail "the package has maintainer scripts: $(tr '\n' ' ' <"$WORK/control.list")"
  # lintian: no error and no warning (its information lines are shown only).
  lintian --fail-on error,warning --display-info "$package" >"$WORK/lintian.log" 2>"$WORK/lintian.err" ||
    fail "lintian: $(cat "$WORK/lintian.log" "$WORK/lintian.err")"
  # Its information lines name a binary built without the hardening flags.
  grep -F hardening- "$WORK/lintian.log" && fail "a binary lacks the hardening flags"
  echo "lintian --display-info: $(wc -l <"$WORK/lintian.log") lines"
  cat "$WORK/lintian.log"
}

case "$MODE" in
  layout) layout ;;
  deb) deb ;;
  *)
    echo "install_test: unknown mode $MODE" >&2
    exit 2
    ;;
esac
exit $FAILED
