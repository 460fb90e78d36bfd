#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests: start DIR makes a cluster in DIR owned by an
# unprivileged user (the server refuses to run as root), listening only on a Unix socket in DIR;
# stop DIR stops it and removes DIR. The superuser is "tensa42", trusted on the socket only.
# crash DIR stops it as a power cut would (pg_ctl stop -m immediate) and keeps its data; resume
# DIR starts it again on that data.
set -euo pipefail
action=${1:-}
dir=${2:-}
if [[ -z $dir || ( $action != start && $action != stop && $action != crash && $action != resume ) ]]; then
  echo "usage: $0 start|stop|crash|resume DIR" >&2
  exit 2
fi

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "$0: PostgreSQL is not installed (bash scripts/setup.sh installs it)" >&2
  exit 1
fi

as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  owner=postgres
  id -u "$owner" >/dev/null 2>&1 || owner=nobody
  as_owner=(runuser -u "$owner" --)
fi

stop_server() {
  if [ -f "$dir/data/postmaster.pid" ]; then
    "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}

if [ "$action" = stop ]; then
  stop_server
  exit 0
fi

start_server() {
  cd "$dir"
  # No TCP; no durability needed for a server that is thrown away.
  if ! "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses='' -k $dir -c fsync=off -c full_page_writes=off -c max_connections=50" \
      start >/dev/null; then
    cat "$dir/server.log" >&2
    echo "$0: the server did not start" >&2
    exit 1
  fi
}

if [ "$action" = crash ]; then
  "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null
  exit 0
fi
if [ "$action" = resume ]; then
  start_server
  exit 0
fi

stop_server # what an interrupted run left
mkdir -p "$dir"
chmod 700 "$dir"
if [ ${#as_owner[@]} -gt 0 ]; then chown "$owner" "$dir"; fi
cd "$dir"
if ! "${as_owner[@]}" "$bin/initdb" -D "$dir/data" -U tensa42 --auth=trust -E UTF8 \
    --locale=C.UTF-8 >"$dir/initdb.log" 2>&1; then
  cat "$dir/initdb.log" >&2
  echo "$0: initdb failed" >&2
  exit 1
fi
start_server
echo "PostgreSQL for the tests: postgresql://tensa42@/postgres?host=$dir"
