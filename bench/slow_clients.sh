#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# A child's request time while 500 connections trickle their requests:
# bench/slow_clients.cpp on the front door and on the HTTP library's own
# pool, then on the real tallybrook-server of the dev build (on SQLite in a
# scratch directory, a class of three children, the child's request a GET
# of its class's children).
#
# Usage: bench/slow_clients.sh [SLOW]   (default 500)
set -e
cd "$(dirname "$0")/.."
slow=${1:-500}
[ -x build/slow_clients ] && [ -x build/tallybrook-server ] || { echo "no build/slow_clients (build the dev preset)" >&2; exit 1; }
build/slow_clients --slow "$slow"

scratch=$(mktemp -d)
trap 'kill $pid 2>/dev/null; rm -rf "$scratch"' EXIT
mkdir "$scratch/site"
echo '<!doctype html>' > "$scratch/site/index.html"
echo 'right password' | build/tallybrook-server --data "$scratch/data" add-teacher ann >/dev/null
build/tallybrook-server --data "$scratch/data" --site "$scratch/site" --listen 127.0.0.1:0 > "$scratch/out.txt" 2>&1 &
pid=$!
for _ in 1 2 3 4 5 6 7 8 9 10; do
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$scratch/out.txt")
  [ -n "$port" ] && break
  sleep 0.2
done
url=http://127.0.0.1:$port
signed=$(curl -s -i -H 'Content-Type: application/json' -H "Origin: $url" \
  -d '{"name":"ann","password":"right password"}' "$url/api/teacher/login")
cookie=$(printf '%s\n' "$signed" | sed -n 's/^Set-Cookie: \([^;]*\);.*/\1/p' | tr -d '\r')
csrf=$(printf '%s\n' "$signed" | tail -n 1 | sed 's/.*"csrf":"\([^"]*\)".*/\1/')
made=$(curl -s -H "Cookie: $cookie" -H "X-CSRF-Token: $csrf" -H 'Content-Type: application/json' \
  -d '{"name":"Room 4"}' "$url/api/teacher/classes")
id=$(printf '%s' "$made" | sed 's/.*"id":\([0-9]*\).*/\1/')
code=$(printf '%s' "$made" | sed 's/.*"code":"\([^"]*\)".*/\1/')
printf 'first,last\nAnn,Lee\nBo,Park\nCy,Diaz\n' | curl -s -o /dev/null -H "Cookie: $cookie" -H "X-CSRF-Token: $csrf" \
  -H 'Content-Type: text/csv' --data-binary @- "$url/api/teacher/classes/$id/roster"
build/slow_clients --slow "$slow" --port "$port" --path "/api/play/$code"
