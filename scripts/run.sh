#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the client and the local service stand-in, starts
# the stand-in on loopback over HTTPS with a development certificate (port 18080; emulated phone
# over wss on 18081, the demo phone's three carrier lines on 18082-18084, object storage on 18085 as
# "<bucket>.localhost:18085", which resolves to loopback by name alone), points config.ini
# beside the program at it, waits until it is the one answering there, runs skylet against it
# and stops the stand-in when skylet ends. The stand-in prints the demo accounts and the SMS code
# first. Without a display skylet runs headless; Ctrl+C ends it.
# SKYLET_OFFER_UPDATE=<version code> (91 or more) makes the stand-in offer that newer version:
# a demo installer signed with a publisher key made for this run (SKYLET_UPDATE_FORCE=1 makes
# it mandatory); the program trusts only that key's public half. Its download takes a few
# seconds, so that the update window's progress can be watched.
# SKYLET_INHOUSE_PHONES=<n> lists n in-house phones on the demo account (clones of the
# emulated phone beyond the data set's own), for trying the program with many phones.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${SKYLET_BUILD:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYLET_TESTS=OFF -DSKYLET_BENCH=OFF
cmake --build "$build" -j "$(nproc)" --target skylet devservice

port=18080
phone_port=18081
storage_port=18085

# A throw-away authority and a server certificate for 127.0.0.1, localhost, *.localhost and the
# data set's bucket host, made once beside the build (never in the sources): the stand-in serves
# HTTPS and wss with it and the program trusts that authority alone through CA_FILE. TLS name
# checks let no wildcard stand for a label right under a top-level name, so the bucket host
# "<bucket>.localhost" is named in full.
bucket_host=skylet-dev.localhost
pki="$(cd "$build" && pwd)/devpki"
if [ ! -s "$pki/server.pem" ] || [ ! -s "$pki/ca.pem" ] || ! grep -q "DNS:$bucket_host" "$pki/server.ext" 2>/dev/null; then
  mkdir -p "$pki"
  openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Skylet development CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -keyout "$pki/ca.key" -out "$pki/ca.pem" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" \
    -keyout "$pki/server.key" -out "$pki/server.csr" 2>/dev/null
  printf '%s\n' "subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:*.localhost,DNS:$bucket_host" "basicConstraints=CA:FALSE" \
    "keyUsage=critical,digitalSignature,keyEncipherment" "extendedKeyUsage=serverAuth" > "$pki/server.ext"
  openssl x509 -req -in "$pki/server.csr" -CA "$pki/ca.pem" -CAkey "$pki/ca.key" -CAcreateserial \
    -days 825 -extfile "$pki/server.ext" -out "$pki/server.pem" 2>/dev/null
  chmod 600 "$pki/ca.key" "$pki/server.key"
fi

# config.ini beside the program: the stand-in's secure address and the authority to trust.
set_config() {
  local ini="$build/app/config.ini" key=$1 value=$2
  [ -f "$ini" ] || printf '[CONFIG]\n' > "$ini"
  grep -q '^\[CONFIG\]' "$ini" || printf '[CONFIG]\n' >> "$ini"
  awk -v key="$key" -v value="$value" '
    /^\[/ { if (in_config && !done) { print key "=" value; done = 1 } in_config = ($0 == "[CONFIG]") }
    in_config && index($0, key "=") == 1 { if (!done) { print key "=" value; done = 1 } next }
    { print }
    END { if (!done) print key "=" value }' "$ini" > "$ini.new"
  mv "$ini.new" "$ini"
}
set_config SERVER_URL "https://localhost:$port"
set_config WEB_URL "https://localhost:$port"
set_config STATIC_URL "https://localhost:$port"
set_config CA_FILE "$pki/ca.pem"
# The customer-service chat: the stand-in's visitor page, signed with a key made for this run.
chat_key=$(openssl rand -hex 16)
set_config CHAT_URL "https://localhost:$port/im_client/?web_plugin_id=skylet-demo"
set_config CHAT_KEY "$chat_key"

# The publisher key of this run's demo update: made anew each time, never kept in the sources.
update_args=()
if [ -n "${SKYLET_OFFER_UPDATE:-}" ]; then
  rm -f "$pki/update_signer.pem"
  openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$pki/update_signer.pem" 2>/dev/null
  chmod 600 "$pki/update_signer.pem"
  set_config UPDATE_SIGNER_KEY "$(openssl pkey -in "$pki/update_signer.pem" -pubout -outform DER | openssl base64 -A)"
  update_args=(--offer-update "$SKYLET_OFFER_UPDATE" --update-force "${SKYLET_UPDATE_FORCE:-0}"
               --update-signer-key "$pki/update_signer.pem" --update-marker "$(cd "$build" && pwd)/update-installed"
               --update-paced)
fi

line_ports=18082,18083,18084
# Whatever listens on a port answers a connection; bash's /dev/tcp needs no other tool.
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for p in "$port" "$phone_port" "$storage_port" ${line_ports//,/ }; do
  if listening "$p"; then
    echo "run.sh: port $p is taken by another program; end it (e.g. an earlier run.sh) and try again" >&2
    exit 1
  fi
done

# A text only this run knows: the stand-in that answers it is the one started here, not
# another program that took the port meanwhile.
instance="run-$$-$RANDOM$RANDOM"
"$build/tools/devservice/devservice" --port "$port" --phone-port "$phone_port" --line-ports "$line_ports" \
  --storage-port "$storage_port" --demo-phones 14 --inhouse-phones "${SKYLET_INHOUSE_PHONES:-0}" \
  --cert "$pki/server.pem" --key "$pki/server.key" --instance "$instance" --chat-key "$chat_key" "${update_args[@]}" &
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
    echo "run.sh: the service stand-in did not start (is port $port, $phone_port, $storage_port or one of $line_ports taken?)" >&2
    exit 1
  fi
  answer=$(curl --silent --max-time 2 --noproxy '*' --cacert "$pki/ca.pem" "https://localhost:$port/devservice/instance" || true)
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
