#!/usr/bin/env bash
# Builds the fuzz targets (clang++, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and
# runs each for a given time, in parallel.
#
#   scripts/fuzz.sh [TARGET|all] [SECONDS] [more libFuzzer options]
#
# TARGET: fuzz_textfile, fuzz_network, fuzz_threadedload, fuzz_search, fuzz_coordinates, fuzz_planner,
# fuzz_gtfs, or all
# (default); SECONDS: 60 by default.
# FUZZ_WORKERS=N runs N processes per target sharing its corpus (libFuzzer's -fork), default 1.
# Folders under build-fuzz/ (FUZZ_BUILD overrides): corpus/seeds/TARGET, made anew from the
# sample cities and fixtures of the tests on every run; corpus/TARGET, what the fuzzer found worth
# keeping (kept between runs); findings/, the inputs of any failure; logs/TARGET.log.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

which=${1:-all}
seconds=${2:-60}
shift $(($# > 2 ? 2 : $#))
build=${FUZZ_BUILD:-$root/build-fuzz}
workers=${FUZZ_WORKERS:-1}
targets=(fuzz_textfile fuzz_network fuzz_threadedload fuzz_search fuzz_coordinates fuzz_planner fuzz_gtfs)
if [ "$which" != all ]; then
  targets=("$which")
fi

cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

# ---- Seeds ----
# Each target reads a few header bytes before the text (see the comment at the top of each
# target); the first is the mode: 0 FF FE, 1 FE FF, 2 UTF-8 mark, 3 the text as it is.
seeds=$build/corpus/seeds
rm -rf "$seeds"
bodies=$(mktemp -d)
trap 'rm -rf "$bodies"' EXIT

fixture() { printf "$2" >"$bodies/fixture-$1.utf8"; }
# P -12-> Q -12-> R and back
fixture two-directions '12\tP - Q - R\r\n12\tR - Q - P\r\n'
fixture empty-name '5\tA--B\n'
fixture full-stops-and-case '3\tBx.-bx-B\n4\tBx - . - b\n'
fixture skipped-lines '5\t\tA-B\n\tA-B\n   \n\nno tab\nx7\tA-B\n'
fixture lone-cr 'A\rB\n5\tC-D\r\r\n'
fixture three-lines '9\tS-A\n9\tA-S-B-S\n9\tB-S\n'
fixture direct-trip '5\tK-S-X-E-Z\n5\tZ-E-X-S-K\n'
fixture one-change '3\tS-A-T-B\n8\tR-T-E\n3\tB-T-A-S\n8\tE-T-R\n'
fixture preferred-route '2\tW-X-Y\n5\tW-Y\n'
fixture parallel-edges '5\tW-X\n2\tW-X\n'
fixture ties '5\tW-X-Z\n5\tW-Y-Z\n'
fixture unreachable '7\tX-W\n'
fixture int-range '99999999999\tA-B\n-99999999999\tB-C\n-1\tC-A\n0\tA-A-A\n'
fixture tabs-and-spaces ' 12 \t P\t-Q  -\tR \t ignored\n'

for city in Data/*.txt ../shared/data/real/*/*.txt; do
  [ -f "$city" ] || continue
  name=$(basename "$city" .txt)
  iconv -f UTF-16 -t UTF-8 "$city" >"$bodies/city-$name.utf8"
  for lines in 2 5 12; do
    head -n "$lines" "$bodies/city-$name.utf8" >"$bodies/slice$lines-$name.utf8"
  done
done

# The header bytes after the mode.
header_of() {
  case $1 in
    fuzz_textfile) printf '\x00' ;;
    fuzz_network) printf '\x00\x01\x02\x03\x01\x00\x05' ;;
    fuzz_threadedload) printf '\x0B' ;;
    fuzz_search) printf '\x00\x01\x02\x01\x03\x00\x02\x00\x01\x03\x01\x00\x04\x02\x03' ;;
  esac
}

# Route-file seeds for the targets that read a route file; the journey targets have their own.
for target in "${targets[@]}"; do
  case $target in fuzz_coordinates | fuzz_planner | fuzz_gtfs) continue ;; esac
  dir=$seeds/$target
  mkdir -p "$dir"
  for body in "$bodies"/*.utf8; do
    name=$(basename "$body" .utf8)
    # The search target caps its networks; whole cities would only be skipped there.
    if [ "$target" = fuzz_search ] && [[ $name == city-* ]]; then
      continue
    fi
    { printf '\x03'; header_of "$target"; cat "$body"; } >"$dir/$name-bare"
    { printf '\x02'; header_of "$target"; cat "$body"; } >"$dir/$name-utf8mark"
    { printf '\x00'; header_of "$target"; iconv -f UTF-8 -t UTF-16LE "$body"; } >"$dir/$name-le"
    { printf '\x01'; header_of "$target"; iconv -f UTF-8 -t UTF-16BE "$body"; } >"$dir/$name-be"
    if [[ $name == fixture-* ]]; then
      # The flag bits: straddling or reopening, two files or a city before, odd weights or reload.
      { printf '\x34'; header_of "$target"; iconv -f UTF-8 -t UTF-16LE "$body"; } >"$dir/$name-flags34"
      { printf '\x0B'; header_of "$target"; cat "$body"; } >"$dir/$name-flags0B"
    fi
  done
done

# fuzz_coordinates: flags (the route file's mode), the radius in steps of 8 m, then a coordinates
# file over the target's own small network, or ROUTES NUL COORDINATES.
coords() { mkdir -p "$seeds/fuzz_coordinates"; printf "$2" >"$seeds/fuzz_coordinates/$1"; }
coords plain '\x03\x32name\tlat\tlon\nQ1\t10.77\t106.69\nS\xc3\xa2n bay\t10.771\t106.69\n'
coords cleaned '\x03\x01\xef\xbb\xbflon\tx\tname\tlat\r\n106.69\t\tQ.1.\t10.77\r\n106.69\t\t Tr\xc6\xb0\xe1\xbb\x9dng \t10.77\r\n'
coords faults '\x03\x00name\tlat\tlon\nNowhere\t1\t1\nQ1\tten\t1\nQ1\t91\t0\nQ1\t1\n\n'
coords no-header '\x03\x00name\tlat\nQ1\t1\n'
coords date-line '\x03\xffname\tlat\tlon\nQ1\t0\t179.999\nS\xc3\xa2n bay\t0\t-179.999\nQ1\t89.9999\t0\nS\xc3\xa2n bay\t89.9999\t180\n'
coords own-routes '\x03\x32P - Q\n5\tP - Q - R\x00name\tlat\tlon\nP\t10\t106\nQ\t10.001\t106\nR\t10.002\t106.001\n'
hcm=../shared/data/real/HoChiMinh/HoChiMinh.stops.tsv
if [ -f "$bodies/slice5-HoChiMinh.utf8" ] && [ -f "$hcm" ]; then
  { printf '\x03\x32'; cat "$bodies/slice5-HoChiMinh.utf8"; printf '\x00'; head -n 300 "$hcm"; } \
    >"$seeds/fuzz_coordinates/city-hochiminh"
fi
# fuzz_planner: every byte is one choice of the generator.
mkdir -p "$seeds/fuzz_planner"
for n in 1 2 3 5 7 11 13; do
  LC_ALL=C awk -v n="$n" 'BEGIN { for (i = 0; i < 300; i++) printf "%c", (i * n * 37 + n) % 251 + 1 }' \
    >"$seeds/fuzz_planner/pattern-$n"
done

# fuzz_gtfs: the read block size, then routes.txt, stops.txt, trips.txt and stop_times.txt
# apart by the byte 0x1E (the files the text does not reach are the target's own).
gtfs() { mkdir -p "$seeds/fuzz_gtfs"; printf "$2" >"$seeds/fuzz_gtfs/$1"; }
gtfs small '\x07\xef\xbb\xbfroute_id,route_short_name,route_long_name\r\nR10,10,"Ch\xe1\xbb\xa3 L\xe1\xbb\x9bn - B\xe1\xba\xbfn Th\xc3\xa0nh, via ""X"""\r\nRX,X2,Express\r\nR05,05,Five\r\n\x1estop_id,stop_name\nS1,Be\xcc\x82\xcc\x81n Tha\xcc\x80nh\nS1b,B\xe1\xba\xbfn Th\xc3\xa0nh\nS2,"Ch\xe1\xbb\xa3 L\xe1\xbb\x9bn - A"\nS3, T\xc3\xa2n \xc4\x90\xe1\xbb\x8bnh \nS4,"Nh\xc3\xa0\tTh\xe1\xbb\x9d, \xc4\x90\xe1\xbb\xa9c B\xc3\xa0"\nS5,Q.1\nS6,\n\x1eroute_id,service_id,trip_id,direction_id\nR10,D,T1,1\nR10,D,T2,0\nR10,D,T3,0\nRX,D,T5,\nRX,D,T6,\nR05,D,T8,0\n\x1etrip_id,arrival_time,departure_time,stop_id,stop_sequence\nT1,,,S1,40\nT1,,,S2,30\nT1,,,S3,20\nT1,,,S4,10\nT2,,,S1b,1\nT2,,,S1,2\nT2,,,S2,3\nT2,,,S4,4\nT3,,,S1,1\nT3,,,S4,2\nT5,,,S5,1\nT5,,,S6,2\nT6,,,S6,1\nT6,,,S5,2\nT8,,,S1,1\nT8,,,S2,2\n'
gtfs directions '\x20route_id,route_short_name\nR,1\nQ,2\n\x1estop_id,stop_name\nA,A\nB,B\nC,C\n\x1eroute_id,trip_id,direction_id\nR,T1,0\nR,T3,\nR,T2,1\nQ,U1,\nQ,U2,\n\x1etrip_id,stop_id,stop_sequence\nT1,A,1\nT1,B,2\nT1,C,3\nT3,A,1\nT3,C,2\nT2,C,1\nT2,B,2\nT2,A,3\nU1,A,1\nU1,C,2\nU2,C,1\nU2,A,2\n'
gtfs numbers '\x00route_id,route_short_name,route_long_name\na,05,First\nb,N,North\nc,5,Second\nd,2147483646,Last\ne,-3,Minus\nf,,Long\n'
gtfs blank-ids '\x01route_id,route_short_name\nR1,1\n\x1estop_id,stop_name\n\xe3\x80\x80,\n\xc2\xa0,X\nB,\xe3\x80\x80\n'
gtfs nothing '\x00'

# ---- Runs ----
mkdir -p "$build/findings" "$build/logs"
declare -A max_len=([fuzz_textfile]=20000 [fuzz_network]=20000 [fuzz_threadedload]=20000 [fuzz_search]=4096
                    [fuzz_coordinates]=20000 [fuzz_planner]=600 [fuzz_gtfs]=8000)
declare -A dict=([fuzz_gtfs]=fuzz/gtfs.dict)
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target"
  options=(-max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=20
           -rss_limit_mb=4096 -dict="${dict[$target]:-fuzz/route.dict}" -print_final_stats=1
           -artifact_prefix="$build/findings/$target-")
  if [ "$workers" -gt 1 ]; then
    options+=(-fork="$workers")
  fi
  echo "fuzz: $target for ${seconds}s ($workers worker(s)), log in $build/logs/$target.log"
  "$build/bin/$target" "${options[@]}" "$@" "$build/corpus/$target" "$seeds/$target" \
    >"$build/logs/$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    summary=$(grep -E '^#[0-9]+.*(DONE|cov:)' "$build/logs/$target.log" | tail -n 1 || true)
    echo "fuzz: $target passed: $summary"
  else
    status=1
    echo "fuzz: $target FAILED; the end of its log:"
    tail -n 40 "$build/logs/$target.log"
  fi
done
exit $status
