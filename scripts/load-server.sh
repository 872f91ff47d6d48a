#!/usr/bin/env bash
# Load on nalvo-server over loopback with wrk: 64 connections asking one endpoint for random
# pairs of stops, on Hồ Chí Minh (with its coordinates file) and on the large generated network
# (with generated, clustered coordinates). Bounded in time; only 127.0.0.1 is ever addressed.
#
#   scripts/load-server.sh [--endpoint plan|trip] [--seconds S] [--large-seconds S]
#                          [--server-cores N] [--connections C] [--build DIR]
#
# The server is pinned to N cores (taskset) and wrk to others, so that "per core" means per
# core of the server. Printed per network: requests/s, requests/s per server core, requests per
# CPU-second the server used, p50/p90/p99 latency, non-2xx answers, the server's resident
# memory every 5 s (flat memory shows as equal figures), and the machine's load average before
# and after (figures taken while other work runs on the machine are not comparable).
set -euo pipefail
cd "$(dirname "$0")/.."

endpoint=plan
seconds=60
large_seconds=30
server_cores=4
connections=64
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --endpoint) endpoint="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --large-seconds) large_seconds="$2"; shift 2 ;;
    --server-cores) server_cores="$2"; shift 2 ;;
    --connections) connections="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    *) echo "load-server: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
[ "$seconds" -le 600 ] && [ "$large_seconds" -le 600 ] || { echo "load-server: at most 600 s" >&2; exit 2; }

server="$build/bin/nalvo-server"
cli="$build/bin/nalvo-cli"
bench_tools="$build/bin/bench_tools"
for tool in "$server" "$cli" "$bench_tools"; do
  [ -x "$tool" ] || { echo "load-server: build first ($tool is missing)" >&2; exit 2; }
done
command -v wrk >/dev/null || { echo "load-server: wrk is missing (scripts/install-deps.sh)" >&2; exit 2; }
hcm=../shared/data/real/HoChiMinh
[ -f "$hcm/HoChiMinh.txt" ] || { echo "load-server: $hcm is missing" >&2; exit 2; }

cores=$(nproc)
if [ "$server_cores" -ge "$cores" ]; then
  echo "load-server: $cores cores: leave some for wrk (--server-cores)" >&2
  exit 2
fi
wrk_cores=$((cores - server_cores))
[ "$wrk_cores" -gt 8 ] && wrk_cores=8
server_cpus="0-$((server_cores - 1))"
wrk_cpus="$server_cores-$((server_cores + wrk_cores - 1))"

work=$(mktemp -d)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The cities: Hồ Chí Minh as it is (linked, never copied into the tree), the large network
# written by the benchmark tool, with coordinates in clusters of a 40 km square.
mkdir -p "$work/data"
ln -s "$(realpath "$hcm/HoChiMinh.txt")" "$work/data/HoChiMinh.txt"
ln -s "$(realpath "$hcm/HoChiMinh.stops.tsv")" "$work/data/HoChiMinh.stops.tsv"
"$bench_tools" --write-large "$work/data/Large.txt"
"$cli" --data "$work/data" --city Large stops > "$work/large-stops.txt"
python3 - "$work/large-stops.txt" "$work/data/Large.stops.tsv" <<'EOF'
import random, sys
rng = random.Random(20261222)
# 4,000 neighbourhoods over a 66 km square, some 23 stops each: about as many stops within
# walking distance of one another as in Hồ Chí Minh's own file.
centres = [(10.5 + rng.random() * 0.6, 106.4 + rng.random() * 0.6) for _ in range(4000)]
with open(sys.argv[1], encoding="utf-8") as f, open(sys.argv[2], "w", encoding="utf-8") as out:
    out.write("name\tlat\tlon\n")
    for line in f:
        name = line.rstrip("\n").split("\t", 1)[1]
        lat, lon = rng.choice(centres)
        # within about 600 m of the centre
        out.write(f"{name}\t{lat + rng.gauss(0, 0.003):.6f}\t{lon + rng.gauss(0, 0.003):.6f}\n")
EOF

port=$((20000 + RANDOM % 20000))
taskset -c "$server_cpus" "$server" --data "$work/data" --listen "127.0.0.1:$port" \
  --threads "$server_cores" --reload-ms 0 --max-walk 400 2> "$work/server.log" &
server_pid=$!
for _ in $(seq 600); do
  grep -q "listening on" "$work/server.log" && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log" >&2; exit 1; }
  sleep 0.1
done
grep -q "listening on" "$work/server.log" || { echo "load-server: the server did not start" >&2; exit 1; }
# Past the start-up lines, the request log goes nowhere: it would be gigabytes.
grep -v " GET " "$work/server.log" | sed 's/^/server: /'
base="http://127.0.0.1:$port"

# 4,000 random pairs of stops of a city, as wrk's request list.
pairs() {
  local city=$1 file=$2
  curl -sf "$base/api/$city/stops" | python3 -c '
import json, random, sys, urllib.parse
city, endpoint = sys.argv[1], sys.argv[2]
stops = [s["name"] for s in json.load(sys.stdin)["stops"]]
rng = random.Random(7)
paths = []
while len(paths) < 4000:
    a, b = rng.sample(stops, 2)
    q = urllib.parse.urlencode({"from": a, "to": b})
    paths.append(f"/api/{city}/{endpoint}?{q}")
print("local paths = {")
for p in paths:
    print(json.dumps(p) + ",")
print("}")
print("local i = 0")
print("request = function()")
print("  i = i % #paths + 1")
print("  return wrk.format(\"GET\", paths[i])")
print("end")
' "$city" "$endpoint" > "$file"
}

cpu_seconds() {
  awk '{ print ($14 + $15) / 100 }' "/proc/$server_pid/stat"
}
rss_mib() {
  awk '/VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$server_pid/status"
}

run() {
  local city=$1 duration=$2
  local script="$work/$city.lua"
  pairs "$city" "$script"
  # Every answer of the list is checked once before the load: no error may hide in the figures.
  local bad
  bad=$(python3 - "$script" "$base" <<'EOF'
import json, re, sys, urllib.request, urllib.error
paths = re.findall(r'^"(.*)",$', open(sys.argv[1], encoding="utf-8").read(), re.M)
bad = 0
for p in paths[:500]:
    try:
        urllib.request.urlopen(sys.argv[2] + json.loads('"' + p + '"')).read()
    except urllib.error.HTTPError:
        bad += 1
print(bad)
EOF
)
  echo "== $city: /api/$city/$endpoint, $connections connections, ${duration} s, server on $server_cores cores ($server_cpus), wrk on $wrk_cpus"
  echo "   answers that are not 200 among the first 500 pairs: $bad"
  # Warm-up, then the measured run with memory sampled every 5 s.
  taskset -c "$wrk_cpus" wrk -t "$wrk_cores" -c "$connections" -d 3s -s "$script" "$base" > /dev/null
  local cpu0 rss_list="" load0
  load0=$(cut -d' ' -f1-3 /proc/loadavg)
  cpu0=$(cpu_seconds)
  (for _ in $(seq $((duration / 5))); do sleep 5; rss_mib; echo; done) > "$work/rss-$city.txt" &
  local sampler=$!
  taskset -c "$wrk_cpus" wrk -t "$wrk_cores" -c "$connections" -d "${duration}s" --latency \
    -s "$script" "$base" > "$work/wrk-$city.txt"
  wait "$sampler" || true
  local cpu1
  cpu1=$(cpu_seconds)
  rss_list=$(tr '\n' ' ' < "$work/rss-$city.txt")
  python3 - "$work/wrk-$city.txt" "$cpu0" "$cpu1" "$server_cores" "$duration" "$rss_list" \
    "$load0" "$(cut -d' ' -f1-3 /proc/loadavg)" <<'EOF'
import re, sys
text = open(sys.argv[1]).read()
cpu = float(sys.argv[3]) - float(sys.argv[2])
cores, duration = int(sys.argv[4]), float(sys.argv[5])
rps = float(re.search(r"Requests/sec:\s+([\d.]+)", text).group(1))
total = int(re.search(r"(\d+) requests in", text).group(1))
lat = dict(re.findall(r"^\s+(50|90|99)%\s+(\S+)", text, re.M))
non2xx = re.search(r"Non-2xx or 3xx responses: (\d+)", text)
errors = re.search(r"Socket errors: (.*)", text)
print(f"   requests/s {rps:,.0f}; per server core {rps / cores:,.0f}; "
      f"per CPU-second used {total / cpu:,.0f} ({cpu / duration:.2f} cores busy)")
print(f"   latency p50 {lat.get('50')}, p90 {lat.get('90')}, p99 {lat.get('99')}")
print(f"   non-2xx {non2xx.group(1) if non2xx else 0}; socket errors {errors.group(1) if errors else 'none'}")
print(f"   resident memory every 5 s (MiB): {sys.argv[6]}")
print(f"   load average before {sys.argv[7]}, after {sys.argv[8]}")
EOF
}

run HoChiMinh "$seconds"
run Large "$large_seconds"
