#!/usr/bin/env bash
# The private PostgreSQL server of the tests, in a temporary folder and on a
# Unix socket only (no network port):
#   scripts/pg-test-server.sh start FILE   starts it; writes its address to FILE
#   scripts/pg-test-server.sh stop FILE    stops it and removes its folder
# The server refuses to run as root: under root it runs as the user
# "postgres" (or "nobody" when there is none). Its one account is the test
# account of the tests (user "skedra"), with a password. Exit code 77: no
# PostgreSQL server programs are installed (the tests are skipped).
set -euo pipefail
action=${1:-}
file=${2:-}
if [ -z "$action" ] || [ -z "$file" ]; then
  echo "usage: $0 start|stop FILE" >&2
  exit 2
fi

bindir=""
if command -v pg_ctl >/dev/null 2>&1 && command -v initdb >/dev/null 2>&1; then
  bindir=$(dirname "$(command -v pg_ctl)")
else
  for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then bindir=$d; break; fi
  done
fi

run=()
owner=""
if [ "$(id -u)" -eq 0 ]; then
  owner=postgres
  id -u "$owner" >/dev/null 2>&1 || owner=nobody
  run=(runuser -u "$owner" --)
fi

stop() {
  [ -f "$file" ] || return 0
  local dir
  dir=$(sed -n 2p "$file")
  rm -f "$file"
  case "$dir" in
    /tmp/skedra-pg.*) ;;
    *) echo "pg-test-server: not a test server folder: $dir" >&2; return 1 ;;
  esac
  if [ -n "$bindir" ] && [ -f "$dir/data/postmaster.pid" ]; then
    (cd "$dir" && "${run[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null) || true
  fi
  rm -rf "$dir"
}

case "$action" in
  stop)
    stop
    ;;
  start)
    if [ -z "$bindir" ]; then
      echo "pg-test-server: skipped: no PostgreSQL server programs (initdb, pg_ctl) installed" >&2
      exit 77
    fi
    stop
    mkdir -p "$(dirname "$file")"
    dir=$(mktemp -d /tmp/skedra-pg.XXXXXX)
    chmod 700 "$dir"
    # The test account's password, for initdb only.
    printf '%s\n' 'Pw-secret-4711' >"$dir/pw"
    [ -n "$owner" ] && chown -R "$owner" "$dir"
    cd "$dir"
    if ! "${run[@]}" "$bindir/initdb" -D "$dir/data" -U skedra --pwfile="$dir/pw" \
         --auth=scram-sha-256 -E UTF8 --no-locale -N >"$dir/initdb.log" 2>&1; then
      cat "$dir/initdb.log" >&2
      rm -rf "$dir"
      exit 1
    fi
    rm -f "$dir/pw"
    if ! "${run[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
         -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c port=5432 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=60" \
         start >/dev/null; then
      cat "$dir/server.log" >&2 || true
      rm -rf "$dir"
      exit 1
    fi
    printf 'host=%s port=5432\n%s\n' "$dir" "$dir" >"$file"
    echo "pg-test-server: running in $dir"
    ;;
  *)
    echo "usage: $0 start|stop FILE" >&2
    exit 2
    ;;
esac
