#!/usr/bin/env bash
# A private PostgreSQL server for the tests, in a temporary folder, answering only on a socket
# there. Sourced by scripts/test.sh:
#   test_postgres_start   starts it and exports ORVANTA_TEST_POSTGRESQL (a URL of its
#                         maintenance database; the tests create their databases beside it)
#   test_postgres_stop    stops it and removes the folder
# The server refuses to run as root: under root it runs as the user "postgres".

test_postgres_bin() {
  local bin
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  [ -n "$bin" ] || { echo "PostgreSQL is not installed (scripts/install-deps.sh installs it)" >&2; return 1; }
  echo "$bin"
}

test_postgres_as() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

test_postgres_start() {
  local bin
  bin=$(test_postgres_bin) || return 1
  TEST_POSTGRES_DIR=$(mktemp -d /tmp/orvanta-pg.XXXXXX)
  [ "$(id -u)" -ne 0 ] || chown postgres: "$TEST_POSTGRES_DIR"
  chmod 700 "$TEST_POSTGRES_DIR"
  test_postgres_as "$bin/initdb" -D "$TEST_POSTGRES_DIR/data" -U postgres -E UTF8 --locale=C.UTF-8 \
    --auth=trust >"$TEST_POSTGRES_DIR/initdb.log" 2>&1 \
    || { cat "$TEST_POSTGRES_DIR/initdb.log" >&2; return 1; }
  # Durability is not under test here: fsync off keeps the suite quick.
  test_postgres_as "$bin/pg_ctl" -D "$TEST_POSTGRES_DIR/data" -l "$TEST_POSTGRES_DIR/server.log" -w \
    -o "-c listen_addresses='' -k $TEST_POSTGRES_DIR -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
    start >/dev/null || { cat "$TEST_POSTGRES_DIR/server.log" >&2; return 1; }
  export ORVANTA_TEST_POSTGRESQL="postgresql:///postgres?host=$TEST_POSTGRES_DIR&user=postgres"
  export TEST_POSTGRES_DIR
}

test_postgres_stop() {
  [ -n "${TEST_POSTGRES_DIR:-}" ] || return 0
  local bin
  bin=$(test_postgres_bin) || return 0
  test_postgres_as "$bin/pg_ctl" -D "$TEST_POSTGRES_DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$TEST_POSTGRES_DIR"
  unset TEST_POSTGRES_DIR ORVANTA_TEST_POSTGRESQL
}
