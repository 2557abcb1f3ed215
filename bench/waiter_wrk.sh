#!/usr/bin/env bash
# Load on the waiter server with wrk, on loopback, as ratios to floors measured in the same run:
#  1. "viewStuff" of a 50-goods group at 64 keep-alive connections against nginx serving the same
#     bytes as a static file with the same wrk settings (requests per second, and p99 latency);
#     then the server's threads and its CPU with 200 idle keep-alive connections;
#  2. "sendBasket" of 5 lines at 16 connections while the desk saves a sale every 100 ms (ten a
#     second, far more than a cashier), against raw SQLite doing the writes of one such order per
#     transaction (orders per second);
#  3. a phone's "viewStuff" and page while another writer holds the store for 2 s at a time with
#     16 orders waiting, against the same reads with nothing held (p50, p99).
# Usage: bench/waiter_wrk.sh [build folder] [seconds per run] [parts, e.g. "1 3"; all by default]
# nginx (Debian's nginx-light or nginx) is the floor of part 1 only.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
SECONDS_PER_RUN=${2:-10}
PARTS=${3:-1 2 3}
part() { [[ " $PARTS " == *" $1 "* ]]; }
# viewStuff and nginx take turns this many times (each run a third of the time): a change in the
# machine's load meanwhile falls on both. The medians of the turns are compared.
TURNS=3
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
command -v wrk >/dev/null || { echo "wrk is missing: run scripts/setup" >&2; exit 1; }
if part 1; then
  command -v nginx >/dev/null || [[ -x /usr/sbin/nginx ]] || { echo "nginx is missing: sudo apt-get install -y nginx-light" >&2; exit 1; }
  NGINX=$(command -v nginx || echo /usr/sbin/nginx)
fi
# TOLKA_BUILD_LOCK: a lock file the build waits for (a machine where several people build).
${TOLKA_BUILD_LOCK:+flock "$TOLKA_BUILD_LOCK"} cmake --build "$BUILD" --target bench_waiter_server >/dev/null
SERVER="$BUILD/bench/bench_waiter_server"

TMP=$(mktemp -d)
cleanup() {
  [[ -f $TMP/nginx.pid ]] && kill "$(cat "$TMP/nginx.pid")" 2>/dev/null || true
  [[ -n ${SPID:-} ]] && kill "$SPID" 2>/dev/null || true
  rm -rf "$TMP"
}
trap cleanup EXIT

if part 1; then
# nginx on a free port, serving a file holding the exact bytes of a viewStuff answer.
NPORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])' 2>/dev/null || echo 18080)
mkdir -p "$TMP/www" "$TMP/logs"
cat > "$TMP/nginx.conf" <<CONF
worker_processes 2;
pid $TMP/nginx.pid;
error_log $TMP/logs/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $TMP; proxy_temp_path $TMP; fastcgi_temp_path $TMP; uwsgi_temp_path $TMP; scgi_temp_path $TMP;
  server { listen 127.0.0.1:$NPORT; root $TMP/www; location = /menu.json { default_type "application/json; charset=utf-8"; } }
}
CONF
"$NGINX" -c "$TMP/nginx.conf" -p "$TMP" 2>"$TMP/logs/start.txt"
for _ in $(seq 1 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$NPORT") 2>/dev/null && break
  sleep 0.1
done
fi

run_wrk() {  # label, then wrk arguments; prints "rps p99_ms"
  local out
  out=$(wrk "$@" --latency)
  echo "$out" > "$TMP/$1.txt" 2>/dev/null || true
  local rps p99
  rps=$(echo "$out" | awk '/Requests\/sec/ {print $2}')
  p99=$(echo "$out" | awk '$1=="99%" {v=$2; if (v ~ /us$/) {sub(/us/,"",v); v=v/1000} else if (v ~ /ms$/) {sub(/ms/,"",v)} else if (v ~ /s$/) {sub(/s/,"",v); v=v*1000} print v}')
  local errors
  errors=$(echo "$out" | awk '/Non-2xx|Socket errors/ {print}' | tr '\n' ' ')
  echo "$rps $p99 $errors"
}

start_server() {  # extra arguments for "serve"
  coproc SRV { exec "$SERVER" serve "$@"; }
  SPID=$SRV_PID
  while read -r key value <&"${SRV[0]}"; do
    case $key in
      PORT) WPORT=$value ;; GID) GID=$value ;; TOKEN) TOKEN=$value ;;
      BASKET) BASKET=$value; break ;;
    esac
  done
}
stop_server() {  # prints the server's closing counts
  exec {SRV[1]}>&-
  cat <&"${SRV[0]}"
  wait "$SPID" || true
  SPID=
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
threads_of() { awk '/^Threads:/ {print $2}' "/proc/$1/status"; }

median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

if part 1; then
TURN_SECONDS=$(( (SECONDS_PER_RUN + TURNS - 1) / TURNS ))
echo "== viewStuff (50 goods) vs nginx serving the same bytes: wrk -t2 -c64, $TURNS turns of ${TURN_SECONDS}s each"
start_server
MENU_URL="http://127.0.0.1:$WPORT/?cmd=viewStuff&catId=100&gId=$GID"
# The exact bytes of the answer, as the app asks for it (POST with its body).
curl -s -X POST -H "Authorization: Bearer $TOKEN" -H "Content-Type: application/json" --data '"[]"' "$MENU_URL" > "$TMP/www/menu.json"
MENU_BYTES=$(wc -c < "$TMP/www/menu.json")
grep -q '"stuffId"\|"ID"' "$TMP/www/menu.json" || { echo "the viewStuff answer holds no goods:" >&2; head -c 300 "$TMP/www/menu.json" >&2; exit 1; }
: > "$TMP/nginx.turns"; : > "$TMP/waiter.turns"
for turn in $(seq 1 "$TURNS"); do
  run_wrk -t2 -c64 -d"${TURN_SECONDS}s" "http://127.0.0.1:$NPORT/menu.json" >> "$TMP/nginx.turns"
  run_wrk -t2 -c64 -d"${TURN_SECONDS}s" -H "Authorization: Bearer $TOKEN" "$MENU_URL" >> "$TMP/waiter.turns"
done
N_RPS=$(awk '{print $1}' "$TMP/nginx.turns" | median); N_P99=$(awk '{print $2}' "$TMP/nginx.turns" | median)
W_RPS=$(awk '{print $1}' "$TMP/waiter.turns" | median); W_P99=$(awk '{print $2}' "$TMP/waiter.turns" | median)
N_ERR=$(cut -d' ' -f3- "$TMP/nginx.turns" | tr -s ' \n' ' '); W_ERR=$(cut -d' ' -f3- "$TMP/waiter.turns" | tr -s ' \n' ' ')
W_THREADS=$(threads_of "$SPID")

# Idle keep-alive phones: the server's CPU over 4 s with none and with 200 open connections.
T0=$(cpu_ticks "$SPID"); sleep 4; T1=$(cpu_ticks "$SPID")
python3 - "$WPORT" 200 4 <<'PY' &
import socket, sys, time
port, n, hold = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
socks = []
for _ in range(n):
    s = socket.create_connection(("127.0.0.1", port))
    socks.append(s)
time.sleep(hold + 0.5)
PY
IDLE_PID=$!
sleep 0.3
T2=$(cpu_ticks "$SPID"); sleep 4; T3=$(cpu_ticks "$SPID")
wait "$IDLE_PID" || true
stop_server >/dev/null
TICK=$(getconf CLK_TCK)

# The same without the menu of the last moment: every answer read from the store.
export WAITER_MENU_CACHE_MS=0
start_server
MENU_URL="http://127.0.0.1:$WPORT/?cmd=viewStuff&catId=100&gId=$GID"
read -r U_RPS U_P99 U_ERR < <(run_wrk -t2 -c64 -d"${SECONDS_PER_RUN}s" -H "Authorization: Bearer $TOKEN" "$MENU_URL")
stop_server >/dev/null
unset WAITER_MENU_CACHE_MS
echo "turns (req/s, p99 ms): nginx $(awk '{printf "%s/%s ", $1, $2}' "$TMP/nginx.turns")| viewStuff $(awk '{printf "%s/%s ", $1, $2}' "$TMP/waiter.turns")"
printf 'nginx, %d bytes         %10.1f req/s  p99 %7.2f ms %s\n' "$MENU_BYTES" "$N_RPS" "$N_P99" "$N_ERR"
printf 'viewStuff              %10.1f req/s  p99 %7.2f ms %s\n' "$W_RPS" "$W_P99" "$W_ERR"
printf 'viewStuff, no menu cache %8.1f req/s  p99 %7.2f ms %s\n' "$U_RPS" "$U_P99" "$U_ERR"
awk -v w="$W_RPS" -v u="$U_RPS" -v n="$N_RPS" 'BEGIN { printf "ratio viewStuff/nginx = %.3f (goal >= 1); without the menu cache %.3f\n", w/n, u/n }'
awk -v w="$W_P99" -v n="$N_P99" 'BEGIN { printf "ratio p99 viewStuff/nginx = %.3f (goal <= 1.2)\n", w/n }'
printf 'server threads after the load: %s (serving threads = store connections: WAITER_THREADS or 4)\n' "$W_THREADS"
awk -v a="$T0" -v b="$T1" -v c="$T2" -v d="$T3" -v t="$TICK" \
  'BEGIN { printf "server CPU: %.2f ms/s idle, %.2f ms/s with 200 idle keep-alive connections\n", (b-a)*1000/t/4, (d-c)*1000/t/4 }'

fi

if part 2; then
echo "== sendBasket (5 lines) with the desk saving every 100 ms: wrk -t2 -c16 -d${SECONDS_PER_RUN}s"
FLOOR=$("$SERVER" floor "$SECONDS_PER_RUN" | awk '/FLOOR_TPS/ {print $2}')
start_server --desk=100
cat > "$TMP/basket.lua" <<LUA
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.headers["Authorization"] = "Bearer $TOKEN"
local f = io.open("$TMP/basket.json", "r")
wrk.body = f:read("*a")
f:close()
LUA
printf '%s' "$BASKET" > "$TMP/basket.json"
read -r B_RPS B_P99 B_ERR < <(run_wrk -t2 -c16 -d"${SECONDS_PER_RUN}s" --timeout 30s -s "$TMP/basket.lua" \
  "http://127.0.0.1:$WPORT/?cmd=sendBasket&gId=$GID")
stop_server > "$TMP/counts.txt"
ORDERS=$(awk '/ORDERS/ {print $2}' "$TMP/counts.txt")
DESK=$(awk '/DESK/ {print $2}' "$TMP/counts.txt")
printf 'raw SQLite floor  %8.1f orders/s (one 5-line order per durable transaction, alone)\n' "$FLOOR"
printf 'sendBasket        %8.1f orders/s  p99 %7.2f ms %s\n' "$B_RPS" "$B_P99" "$B_ERR"
awk -v o="$ORDERS" -v d="$DESK" -v s="$SECONDS_PER_RUN" 'BEGIN { printf "saved: %d orders, %d desk sales meanwhile (%.1f desk sales/s)\n", o, d, d/s }'
awk -v w="$B_RPS" -v f="$FLOOR" 'BEGIN { printf "ratio sendBasket/floor = %.3f\n", w/f }'

fi

if part 3; then
echo "== a phone's reads while another writer holds the store 2 s with 16 orders waiting"
"$SERVER" held 1000
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
