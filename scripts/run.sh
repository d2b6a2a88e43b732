#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the client and the local service stand-in, starts
# the stand-in on loopback (port 18080; emulated phone on 18081, the demo phone's three carrier
# lines on 18082-18084), points the client at it in the config.ini beside the program, waits
# until it is the one answering there, runs skylet against it and stops the stand-in when skylet
# ends. Without a display skylet runs headless; Ctrl+C ends it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${SKYLET_BUILD:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYLET_TESTS=OFF -DSKYLET_BENCH=OFF
cmake --build "$build" -j "$(nproc)" --target skylet devservice

port=18080
phone_port=18081

# The stand-in's address goes into [CONFIG] of config.ini beside the program (the client's
# default is the production service); every other line of the file is kept.
config="$build/app/config.ini"
touch "$config"
awk -v url="http://127.0.0.1:$port" '
  function addresses() { print "SERVER_URL=" url; print "WEB_URL=" url; done = 1 }
  /^[ \t]*\[/ {
    if (in_config && !done) addresses()
    in_config = tolower($0) ~ /^[ \t]*\[[ \t]*config[ \t]*\]/
    print; next
  }
  in_config && tolower($0) ~ /^[ \t]*(server_url|web_url)[ \t]*=/ { next }
  { print }
  END { if (!done) { if (!in_config) print "[CONFIG]"; addresses() } }
' "$config" > "$config.new"
mv "$config.new" "$config"

line_ports=18082,18083,18084
# Whatever listens on a port answers a connection; bash's /dev/tcp needs no other tool.
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for p in "$port" "$phone_port" ${line_ports//,/ }; do
  if listening "$p"; then
    echo "run.sh: port $p is taken by another program; end it (e.g. an earlier run.sh) and try again" >&2
    exit 1
  fi
done

# A text only this run knows: the stand-in that answers it is the one started here, not
# another program that took the port meanwhile.
instance="run-$$-$RANDOM$RANDOM"
"$build/tools/devservice/devservice" --port "$port" --phone-port "$phone_port" --line-ports "$line_ports" \
  --instance "$instance" &
service_pid=$!
stop_service() {
  kill "$service_pid" 2>/dev/null || true
  wait "$service_pid" 2>/dev/null || true
}
trap stop_service EXIT

# Ready once this run's stand-in is alive and answers with its instance text; give up when
# it has died or after 30 s.
ready=0
for _ in $(seq 1 300); do
  if ! kill -0 "$service_pid" 2>/dev/null; then
    echo "run.sh: the service stand-in did not start (is port $port, $phone_port or one of $line_ports taken?)" >&2
    exit 1
  fi
  answer=$(curl --silent --max-time 2 --noproxy '*' "http://127.0.0.1:$port/devservice/instance" || true)
  if [ "$answer" = "$instance" ]; then
    ready=1
    break
  fi
  sleep 0.1
done
if [ "$ready" -ne 1 ] || ! kill -0 "$service_pid" 2>/dev/null; then
  echo "run.sh: the service stand-in does not answer on port $port (another program may hold it)" >&2
  exit 1
fi

# Ctrl+C reaches skylet too (same process group); it ends cleanly and so does this script.
status=0
"$build/app/skylet" "$@" || status=$?
exit "$status"
