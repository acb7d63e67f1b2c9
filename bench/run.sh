#!/usr/bin/env bash
# ./dev bench [quick]: builds the programs optimized and without sanitizers,
# measures them beside their essential-work baselines, and draws the plot.
# Figures land in build/bench/ (results.json, results.md, plot.dat, plot.png).
set -euo pipefail
cd "$(dirname "$0")/.."
MODE=${1:-full}
case "$MODE" in
  full) ARGS=() ;;
  quick) ARGS=(quick) ;;
  *) echo "usage: ./dev bench [quick]" >&2; exit 2 ;;
esac
BUILD=build/bench-build
OUT=build/bench

missing=()
while read -r p; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done < bench/deps
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    echo "bench: installing ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q >&2
    apt-get install -y -q "${missing[@]}" >&2
  else
    echo "bench: missing Debian packages: ${missing[*]} (install them as root)" >&2
    exit 1
  fi
fi

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELORIN_SANITIZE=OFF \
  -DPELORIN_BENCH=ON >/dev/null
cmake --build "$BUILD" -j 6 --target pelorin_bench >&2

status=0
"$BUILD/bin/pelorin_bench" "${ARGS[@]}" "$OUT" || status=$?
if [ -s "$OUT/plot.dat" ]; then
  gnuplot -e "data='$OUT/plot.dat'; out='$OUT/plot.png'" bench/plot.gp
  echo "bench: $OUT/results.json, $OUT/results.md, $OUT/plot.png" >&2
fi
exit $status
