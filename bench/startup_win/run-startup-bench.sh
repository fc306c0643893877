#!/usr/bin/env bash
# Start-up with many certificates, under Wine: the time from starting kwz.exe
# to its certificate list filled (every certificate listed, the first one
# selected), and from starting a floor program to its walk of "My" done, with
# 1 and with 1,001 certificates in the current user's "My" store. What each
# grows by from 1 to 1,001 is ours (the window) against the least any program
# pays (the floor); the target is a window growth at most 60 ms above the
# floor's.
#
#   bench/startup_win/run-startup-bench.sh [WIN64_BUILD_DIR] [PASSES] [ROUNDS]
#
# Two throw-away prefixes in the build tree hold the two stores; the passes
# alternate between them (ROUNDS starts of each program per pass). Each pass
# gives its own figure from the best of its rounds (on a shared machine the
# start least disturbed), and the target is judged on the median of the
# passes; the best of all starts is printed beside it. The certificates are made with openssl on first
# use (make-bench-certs.sh) and kept in the build tree.
#
# KWZ_STARTUP_PROGRAM=PATH measures another kwz.exe than the build's (a copy
# of an earlier build, say) against the same floor.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build/win64}" && pwd)
passes=${2:-5}
rounds=${3:-3}
bench=$build/bench-startup
bin=$build/bin
program=$(realpath -m "${KWZ_STARTUP_PROGRAM:-$bin/kwz.exe}")
for exe in "$program" "$bin/startup_bench.exe" "$bin/startup_floor.exe"; do
  [ -f "$exe" ] || { echo "run-startup-bench: $exe is missing (build the win64 tree)" >&2; exit 1; }
done

"$here/make-bench-certs.sh" "$bench/certs" 1001

. "$root/tools/xvfb.sh"
servers=()
cleanup() {
  local prefix
  for prefix in "${servers[@]}"; do WINEPREFIX=$prefix "$KWZ_WINESERVER" -k >/dev/null 2>&1 || true; done
  kwz_xvfb_stop
}
trap cleanup EXIT
kwz_xvfb_start

win() { echo "Z:$1"; }  # Wine sees the Linux root as drive Z:

# A prefix whose "My" holds the first COUNT certificates, made once.
prepare() {  # count
  local prefix=$build/wine/startup-bench-$1
  export WINEPREFIX=$prefix
  . "$root/tools/wine/env.sh"
  kwz_wine_prefix_ready
  kwz_wine_services_ready  # one server per prefix for the whole run, services started
  servers+=("$prefix")
  if [ "$(cat "$prefix/.bench-certs" 2>/dev/null)" != "$1" ]; then
    KWZ_WINEPREFIX=$prefix "$build/wine-run" "$bin/startup_bench.exe" fill "$(win "$bench/certs")" "$1" >/dev/null
    echo "$1" > "$prefix/.bench-certs"
  fi
}

results=$bench/results.txt
: > "$results"
for count in 1 1001; do prepare "$count"; done
for ((pass = 1; pass <= passes; pass++)); do
  for count in 1 1001; do
    KWZ_WINEPREFIX=$build/wine/startup-bench-$count "$build/wine-run" "$bin/startup_bench.exe" measure \
      "$(win "$program")" "$(win "$bin/startup_floor.exe")" "$rounds" | sed "s/^/$pass /" >> "$results"
  done
done

# Each line of the results: pass, certificates, program, milliseconds.
awk -v target=60 -v passes="$passes" '
  function median(values, count,    i, j, t) {
    for (i = 2; i <= count; i++) for (j = i; j > 1 && values[j - 1] > values[j]; j--) { t = values[j]; values[j] = values[j - 1]; values[j - 1] = t }
    return count % 2 ? values[(count + 1) / 2] : (values[count / 2] + values[count / 2 + 1]) / 2
  }
  {
    key = $2 " " $3; ms = $4 + 0
    if (!(key in best) || ms < best[key]) best[key] = ms
    n[key]++
    pk = $1 " " key
    if (!(pk in passBest) || ms < passBest[pk]) passBest[pk] = ms
  }
  END {
    printf "%-8s %14s %14s %10s %8s\n", "", "1 cert. (ms)", "1,001 (ms)", "growth", "ratio"
    for (i = 1; i <= 2; i++) {
      p = (i == 1) ? "floor" : "window"
      one = best["1 " p]; many = best["1001 " p]; growth[p] = many - one
      printf "%-8s %14.1f %14.1f %10.1f %8.2f   (best of %d and %d starts)\n", p, one, many, growth[p], many / one, n["1 " p], n["1001 " p]
    }
    printf "window growth / floor growth: %.2f\n", (growth["floor"] > 0 ? growth["window"] / growth["floor"] : 0)
    printf "window growth above the floor growth, best starts: %.1f ms\n", growth["window"] - growth["floor"]
    # Each pass on its own: the best of its rounds for each of the four
    # figures, then the excess of the window growth over the floor growth.
    count = 0
    for (pass = 1; pass <= passes; pass++) {
      if (!((pass " 1 window") in passBest) || !((pass " 1001 window") in passBest)) continue
      excess[++count] = (passBest[pass " 1001 window"] - passBest[pass " 1 window"]) - \
                        (passBest[pass " 1001 floor"] - passBest[pass " 1 floor"])
      line = line sprintf(" %.1f", excess[count])
    }
    printf "the same in each pass (ms):%s\n", line
    if (count == 0) {
      printf "window growth above the floor growth: no pass measured (target at most %d ms): NOT met\n", target
      exit
    }
    m = median(excess, count)
    printf "window growth above the floor growth, median of %d passes: %.1f ms (target at most %d ms): %s\n", count, m,
           target, (m <= target ? "met" : "NOT met")
  }' "$results"
