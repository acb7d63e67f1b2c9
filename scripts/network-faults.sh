#!/usr/bin/env bash
# Real network faults against the built client (build/bin/Pelorin), as root:
# a server namespace and a client namespace joined by a veth pair (addresses from
# 198.18.0.0/15, inside the namespaces only), faults made with nft rules.
#
#   scripts/network-faults.sh fleet [N]          N clients (200); the server resets
#                                                every connection and listens again 5 s
#                                                later: who comes back, and when
#   scripts/network-faults.sh partition [SECS]   one idle client, everything dropped for
#                                                SECS (180), then healed: when the dead
#                                                connection closes, the SYNs meanwhile,
#                                                and the time from the heal to the
#                                                connection
#   scripts/network-faults.sh quit               a quit while the connect goes into a
#                                                partition: how long until the client ends
#   scripts/network-faults.sh loss [N] [PERCENT] N clients (20) through a link that drops
#                                                PERCENT (30) of the packets each way: how
#                                                many complete their opening, and when
#
# Not part of CI (minutes of wall-clock); every wait is bounded.
set -euo pipefail
cd "$(dirname "$0")/.."

[ "$(id -u)" = 0 ] || { echo "network-faults: run as root (network namespaces)" >&2; exit 2; }
for tool in ip nft ss python3; do
  command -v "$tool" >/dev/null || { echo "network-faults: $tool is missing (./dev deps native)" >&2; exit 2; }
done
CLIENT=${PELORIN:-build/bin/Pelorin}
[ -x "$CLIENT" ] || { echo "network-faults: build the client first (./dev build native)" >&2; exit 2; }
CLIENT=$(realpath "$CLIENT")

TAG=pf$$
NS_SERVER=$TAG-server
NS_CLIENT=$TAG-client
SERVER_IP=198.18.0.1
CLIENT_IP=198.18.0.2
FIRST_PORT=20000
WORK=$(mktemp -d /tmp/pelorin-faults.XXXXXX)
SERVER_PID=

cleanup() {
  set +e
  [ -n "$SERVER_PID" ] && { echo quit >&3; wait "$SERVER_PID" 2>/dev/null; }
  # SIGTERM is the clients' orderly stop; their graceful close may take a few seconds.
  for pid in $(cat "$WORK"/clients 2>/dev/null); do kill "$pid" 2>/dev/null; done
  for pid in $(cat "$WORK"/clients 2>/dev/null); do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
    kill -9 "$pid" 2>/dev/null
  done 2>/dev/null
  ip netns del "$NS_CLIENT" 2>/dev/null
  ip netns del "$NS_SERVER" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

now() { python3 -c 'import time; print("%.3f" % time.monotonic())'; }

make_namespaces() {
  ip netns add "$NS_SERVER"
  ip netns add "$NS_CLIENT"
  ip -n "$NS_SERVER" link set lo up
  ip -n "$NS_CLIENT" link set lo up
  ip -n "$NS_SERVER" link add vs type veth peer name vc netns "$NS_CLIENT"
  ip -n "$NS_SERVER" addr add "$SERVER_IP/24" dev vs
  ip -n "$NS_CLIENT" addr add "$CLIENT_IP/24" dev vc
  ip -n "$NS_SERVER" link set vs up
  ip -n "$NS_CLIENT" link set vc up
}

# The client's world: registry, empty spool directory, events directory.
make_world() {
  mkdir -p "$WORK/spool/printers" "$WORK/events" "$WORK/config"
  chmod 700 "$WORK/events"
  printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Dunmere\\V-KN Pelorin]\r\n"UIModuleName"="pelorin-none.so"\r\n"UIEnabled"=dword:00000000\r\n' \
    >"$WORK/registry.reg"
}

client_env() {
  env -i PATH=/usr/bin:/bin LC_ALL=C PELORIN_REGISTRY="$WORK/registry.reg" \
    XDG_CONFIG_HOME="$WORK/config" PELORIN_SPOOLER="dir:$WORK/spool" \
    PELORIN_EVENTS_DIR="$WORK/events" "$@"
}

start_server() {  # COUNT
  mkfifo "$WORK/server.in"
  ip netns exec "$NS_SERVER" python3 scripts/fault_server.py "$SERVER_IP" "$FIRST_PORT" "$1" \
    <"$WORK/server.in" >"$WORK/server.log" &
  SERVER_PID=$!
  exec 3>"$WORK/server.in"
  wait_for "grep -q '^listen' '$WORK/server.log'" 10
}

start_client() {  # PORT
  # The shell prints its process id, then becomes the client.
  ip netns exec "$NS_CLIENT" bash -c 'echo $$; exec "$@" >/dev/null 2>&1' _ \
    env -i PATH=/usr/bin:/bin LC_ALL=C PELORIN_REGISTRY="$WORK/registry.reg" \
    XDG_CONFIG_HOME="$WORK/config" PELORIN_SPOOLER="dir:$WORK/spool" \
    PELORIN_EVENTS_DIR="$WORK/events" "$CLIENT" "$SERVER_IP:$1" >>"$WORK/clients" &
}

wait_for() {  # CONDITION SECONDS
  local deadline=$(($(date +%s) + $2))
  until eval "$1"; do
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

accepts() { grep -c '^accept' "$WORK/server.log" || true; }

partition() {
  ip netns exec "$NS_CLIENT" nft -f - <<EOF
table inet partition {
  chain out {
    type filter hook output priority 0; policy accept;
    oifname "vc" tcp flags & (syn | ack) == syn counter
    oifname "vc" drop
  }
  chain in {
    type filter hook input priority 0; policy accept;
    iifname "vc" drop
  }
}
EOF
}
syns() { ip netns exec "$NS_CLIENT" nft list chain inet partition out | grep -o 'packets [0-9]*' | head -1 | cut -d' ' -f2; }
heal() { ip netns exec "$NS_CLIENT" nft delete table inet partition; }

established() { ip netns exec "$NS_CLIENT" ss -Htn state established "dst $SERVER_IP" | wc -l; }

run_fleet() {
  local n=${1:-200}
  start_server "$n"
  for i in $(seq 0 $((n - 1))); do start_client $((FIRST_PORT + i)); done
  wait_for "[ \$(accepts) -ge $n ]" 120 || { echo "fleet: only $(accepts) of $n connected" >&2; exit 1; }
  echo "fleet: $n clients connected"
  sleep 2
  echo "reset 5" >&3
  wait_for "grep -q '^listen' <(tail -n +2 '$WORK/server.log' | grep -v '^accept')" 20
  wait_for "[ \$(accepts) -ge $((2 * n)) ]" 90 || true
  python3 - "$WORK/server.log" "$n" <<'EOF'
import sys
lines = [l.split() for l in open(sys.argv[1])]
n = int(sys.argv[2])
reset = next(float(l[1]) for l in lines if l[0] == "reset")
back = {}
for l in lines:
    if l[0] == "accept" and float(l[2]) > reset:
        back.setdefault(int(l[1]), float(l[2]) - reset)
times = sorted(back.values())
within = [t for t in times if t <= 90]
print("fleet: %d of %d back within 90 s of the reset" % (len(within), n))
if times:
    mid = times[len(times) // 2]
    print("fleet: first %.2f s, median %.2f s, last %.2f s after the reset; spread %.2f s"
          % (times[0], mid, times[-1], times[-1] - times[0]))
    buckets = {}
    for t in times:
        buckets[int(t)] = buckets.get(int(t), 0) + 1
    print("fleet: per second after the reset: " +
          " ".join("%ds:%d" % (k, buckets[k]) for k in sorted(buckets)))
EOF
}

run_partition() {
  local seconds=${1:-180}
  start_server 1
  start_client "$FIRST_PORT"
  wait_for "[ \$(accepts) -ge 1 ]" 30 || { echo "partition: the client did not connect" >&2; exit 1; }
  wait_for "[ \$(established) -ge 1 ]" 10
  local start closed=""
  start=$(now)
  partition
  echo "partition: everything dropped for $seconds s"
  local end=$(($(date +%s) + seconds))
  while [ "$(date +%s)" -lt "$end" ]; do
    if [ -z "$closed" ] && [ "$(established)" -eq 0 ]; then
      closed=$(now)
      echo "partition: the dead connection closed $(python3 -c "print('%.1f' % ($closed - $start))") s into it"
    fi
    sleep 1
  done
  local attempts
  attempts=$(syns)
  local before
  before=$(accepts)
  local healed
  healed=$(now)
  heal
  echo "partition: healed after $seconds s; $attempts SYNs went out meanwhile"
  wait_for "[ \$(accepts) -gt $before ]" 120 || { echo "partition: no connection within 120 s of the heal" >&2; exit 1; }
  local at
  at=$(grep '^accept' "$WORK/server.log" | tail -1 | cut -d' ' -f3)
  echo "partition: connected again $(python3 -c "print('%.1f' % ($at - $healed))") s after the heal"
}

run_quit() {
  start_server 1
  partition
  start_client "$FIRST_PORT"
  wait_for "ip netns exec '$NS_CLIENT' ss -Htn state syn-sent | grep -q '$SERVER_IP'" 10
  local pid
  pid=$(head -1 "$WORK/clients")
  local asked
  asked=$(now)
  client_env "$CLIENT" "$SERVER_IP:$FIRST_PORT" q >/dev/null 2>&1 || true
  wait_for "! kill -0 $pid 2>/dev/null" 30 || { echo "quit: the client still runs" >&2; exit 1; }
  echo "quit: the client connecting into the partition ended $(python3 -c "print('%.2f' % ($(now) - $asked))") s after the quit request"
}

run_loss() {
  local n=${1:-20} percent=${2:-30}
  start_server "$n"
  ip netns exec "$NS_CLIENT" nft -f - <<EOF
table inet loss {
  chain out {
    type filter hook output priority 0; policy accept;
    oifname "vc" numgen random mod 100 < $percent drop
  }
  chain in {
    type filter hook input priority 0; policy accept;
    iifname "vc" numgen random mod 100 < $percent drop
  }
}
EOF
  local start
  start=$(now)
  for i in $(seq 0 $((n - 1))); do start_client $((FIRST_PORT + i)); done
  wait_for "[ \$(accepts) -ge $n ]" 120 || true
  python3 - "$WORK/server.log" "$n" "$start" "$percent" <<'EOF'
import sys
n, start, percent = int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
first = {}
for l in (l.split() for l in open(sys.argv[1])):
    if l[0] == "accept":
        first.setdefault(int(l[1]), float(l[2]) - start)
times = sorted(first.values())
print("loss: %d of %d connected through %s%% loss each way" % (len(times), n, percent))
if times:
    print("loss: first %.2f s, median %.2f s, last %.2f s after the start"
          % (times[0], times[len(times) // 2], times[-1]))
EOF
}

make_namespaces
make_world
case "${1:-}" in
  fleet) run_fleet "${2:-200}" ;;
  partition) run_partition "${2:-180}" ;;
  quit) run_quit ;;
  loss) run_loss "${2:-20}" "${3:-30}" ;;
  *) echo "usage: scripts/network-faults.sh fleet [N] | partition [SECONDS] | quit | loss [N] [PERCENT]" >&2
    exit 2 ;;
esac
