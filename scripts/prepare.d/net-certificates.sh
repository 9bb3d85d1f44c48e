#!/usr/bin/env bash
# Certificates and settings of the stand-in game, upload and chat servers, in TEST_ENV/net:
#   server.crt/.key     self-signed for localhost, 127.0.0.1 and ::1; the game trusts server.crt
#   wronghost.crt/.key  self-signed for another name (host-name checks)
#   untrusted.crt/.key  like server.crt but trusted by nobody
#   game-server.conf, upload-server.conf, chat-server.conf  settings for running the servers
#                       beside the game
# Idempotent: what exists and stays valid for a day is kept.
set -euo pipefail
mkdir -p "$1/net"
dir=$(cd "$1/net" && pwd)
cd "$dir"
umask 077

certificate() {  # name, subjectAltName
  local name=$1 san=$2 cn=${2#DNS:}
  if [ -s "$name.crt" ] && [ -s "$name.key" ] && openssl x509 -checkend 86400 -noout -in "$name.crt" >/dev/null 2>&1; then
    return
  fi
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 -days 365 \
    -subj "/CN=${cn%%,*}" -addext "subjectAltName=$san" \
    -addext "extendedKeyUsage=serverAuth" \
    -keyout "$name.key.new" -out "$name.crt.new" >/dev/null 2>&1
  mv "$name.key.new" "$name.key"
  mv "$name.crt.new" "$name.crt"
  chmod 644 "$name.crt"
}

certificate server "DNS:localhost,IP:127.0.0.1,IP:::1"
certificate wronghost "DNS:wronghost.nuvora.invalid"
certificate untrusted "DNS:localhost,IP:127.0.0.1,IP:::1"

if [ ! -s game-server.conf ]; then
  key=$(openssl rand -hex 16)
  cat >game-server.conf <<CONF
# Stand-in game server beside the game; the game's settings carry the same access key.
port = 9005
cert = $dir/server.crt
key = $dir/server.key
access_key = $key
CONF
fi

if [ ! -s upload-server.conf ]; then
  mkdir -p uploads
  cat >upload-server.conf <<CONF
port = 9006
cert = $dir/server.crt
key = $dir/server.key
dir = $dir/uploads
CONF
fi

if [ ! -s chat-server.conf ]; then
  cat >chat-server.conf <<CONF
port = 8890
port_mode1 = 8892
cert = $dir/server.crt
key = $dir/server.key
CONF
fi
