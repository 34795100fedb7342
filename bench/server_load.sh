#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The school server's load figures on both engines: bench/server_load.cpp on
# SQLite in a scratch directory, then on a scratch PostgreSQL cluster that
# pg_virtualenv makes and drops.
#
# Usage: bench/server_load.sh [SITE]   (default build-web/site; any folder
# with index.html and page.js will do)
set -e
cd "$(dirname "$0")/.."
site=$(realpath "${1:-build-web/site}")
[ -x build/server_load ] || { echo "no build/server_load (build the dev preset)" >&2; exit 1; }
[ -f "$site/page.js" ] || { echo "no page in $site (./scripts/build-web.sh)" >&2; exit 1; }
build/server_load --server build/tallybrook-server --site "$site"
pg_virtualenv -- sh -c 'build/server_load --server build/tallybrook-server --site "$0" --postgres "host=$PGHOST port=$PGPORT dbname=$PGDATABASE user=$PGUSER password=$PGPASSWORD"' "$site"
