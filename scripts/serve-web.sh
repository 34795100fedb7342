#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Serves the web page built by scripts/build-web.sh on http://localhost:8000/
# (another port: scripts/serve-web.sh 8080), with its compressed copies and
# cache headers (scripts/serve_web.py). Stop it with Ctrl+C.
set -e
cd "$(dirname "$0")/.."
port="${1:-8000}"
[ -f build-web/site/index.html ] || ./scripts/build-web.sh
echo "Open http://localhost:$port/ (or http://localhost:$port/?adapter=cga)"
exec python3 scripts/serve_web.py --port "$port" build-web/site
