#!/usr/bin/env bash
# Settings of the stand-in web service beside the game, TEST_ENV/net/web-server.conf: the
# certificate of net-certificates.sh, a database and an outbox under TEST_ENV/web, and key
# strings of this machine's own for the field cipher (scripts/play hands the same to the game).
# Idempotent: a settings file once made is kept, and with it the accounts sealed under its keys.
set -euo pipefail
mkdir -p "$1/net" "$1/web/outbox"
net=$(cd "$1/net" && pwd)
web=$(cd "$1/web" && pwd)
umask 077
chmod 700 "$web" "$web/outbox"

if [ ! -s "$net/web-server.conf" ]; then
  # As the game's build carries them: 88 characters of Base64 each.
  modulus=$(openssl rand -base64 64 | tr -d '\n')
  exponent=$(openssl rand -base64 64 | tr -d '\n')
  cat >"$net/web-server.conf.new" <<CONF
# Stand-in web service beside the game; the game's settings carry the same key strings.
port = 9007
landing_port = 9008
cert = $net/server.crt
key = $net/server.key
database = $web/web.sqlite3
outbox = $web/outbox
key_modulus = $modulus
key_exponent = $exponent
CONF
  mv "$net/web-server.conf.new" "$net/web-server.conf"
fi
