#!/usr/bin/env bash
# Checks what a release build installs.
#   install_test.sh layout BUILD [SANITIZED_PROGRAM]
#     cmake --install into a temporary prefix: the files and links, no sanitizer
#     runtime in the installed binaries (SANITIZED_PROGRAM, a program of a
#     sanitizer build, shows that the check sees one), and the installed client
#     loading its module from its own directory, run against the installed statusd.
#   install_test.sh deb BUILD
#     cpack -G DEB into a temporary directory: the package's files, its
#     dependencies and the session files written for /usr.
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
    lib/systemd/user/pelorin.service etc/xdg/autostart/pelorin.desktop
  expect_line "$prefix/lib/systemd/user/pelorin.service" "ExecStart=$prefix/bin/Pelorin"
  expect_line "$prefix/lib/systemd/user/pelorin.service" "Restart=on-failure"
  expect_line "$prefix/etc/xdg/autostart/pelorin.desktop" "Exec=$prefix/bin/Pelorin /auto"

  local binary
  for binary in Pelorin update_quillet "${MODULES[@]}"; do
    if sanitized "$prefix/$programs/$binary"; then fail "the installed $binary carries a sanitizer runtime"; fi
  done
  if [ -n "$SANITIZED" ] && ! sanitized "$SANITIZED"; then
    fail "the sanitizer check does not see the runtime in $SANITIZED"
  fi

  cmake --install "$BUILD" --prefix "$prefix" --component testing >>"$WORK/install.log"
  for binary in statusd recordui.so; do
    [ -e "$prefix/$programs/$binary" ] || fail "the testing component did not install $binary"
  done
  run_installed_client "$prefix"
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
    usr/lib/systemd/user/pelorin.service etc/xdg/autostart/pelorin.desktop
  expect_line "$root/usr/lib/systemd/user/pelorin.service" "ExecStart=/usr/bin/Pelorin"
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
