#!/usr/bin/env bash
# The least-privilege PostgreSQL roles of a club's athlete database, made once by the server's
# administrator:
#   OWNER     owns the database and its tables; only it makes and updates them
#             ("tensa42-cli db upgrade" as OWNER), and only it may drop them
#   STATION   a group for the laptops: SELECT, INSERT, UPDATE and DELETE on the tables, no
#             TRUNCATE, no DROP, no new tables; each laptop logs in as a member (--login NAME)
#             and removes only the trials its own stations added (the tables' rules)
#   READER    (--reader NAME) a group that may only read, e.g. for a coach's reports; each
#             --reader-login NAME is a login in it
#   WEB       (--web NAME) the login of the web view (tensa42-cli serve, tensa42-cli db user):
#             reads the athletes' tables and alone may use its logins' tables (schema
#             tensa42_web: users, password hashes, sessions); no station or reader may
# Safe to run again: what exists is kept, the rights are granted again.
#
# usage: pg-club-roles.sh [--admin URL] [--reader NAME [--reader-login NAME]...] [--web NAME]
#                         [--login NAME]... DATABASE OWNER STATION
#   --admin URL   how psql reaches the server as a role that may create roles and databases
#                 (default: psql's own defaults, e.g. as the postgres user on this machine)
# Passwords are not set here: give each login one with psql's \password NAME, or use peer or
# certificate authentication, and keep it in the laptop's ~/.pgpass.
set -euo pipefail

usage() {
  sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

admin=()
reader=""
web=""
logins=()
reader_logins=()
while [ $# -gt 0 ]; do
  case $1 in
    --admin) [ $# -ge 2 ] || usage; admin=("$2"); shift 2 ;;
    --reader) [ $# -ge 2 ] || usage; reader=$2; shift 2 ;;
    --reader-login) [ $# -ge 2 ] || usage; reader_logins+=("$2"); shift 2 ;;
    --web) [ $# -ge 2 ] || usage; web=$2; shift 2 ;;
    --login) [ $# -ge 2 ] || usage; logins+=("$2"); shift 2 ;;
    -h|--help) usage ;;
    -*) echo "$0: unknown option $1" >&2; usage ;;
    *) break ;;
  esac
done
[ $# -eq 3 ] || usage
database=$1 owner=$2 station=$3
if [ ${#reader_logins[@]} -gt 0 ] && [ -z "$reader" ]; then
  echo "$0: --reader-login needs --reader GROUP" >&2
  exit 2
fi

# Names go into SQL as identifiers: plain lower-case names only.
for name in "$database" "$owner" "$station" $reader $web "${logins[@]}" "${reader_logins[@]}"; do
  if ! [[ $name =~ ^[a-z_][a-z0-9_]{0,62}$ ]]; then
    echo "$0: '$name' is not a plain name (lower-case letters, digits and _)" >&2
    exit 2
  fi
done

# A run again says "already exists" for what it keeps: the server's notices are no news.
export PGOPTIONS="${PGOPTIONS:-} -c client_min_messages=warning"

psql_as_admin() {
  psql "${admin[@]}" -v ON_ERROR_STOP=1 -q -X "$@"
}
# The same server, another database: a URL's path or a dbname keyword names it.
in_database() {
  if [ ${#admin[@]} -eq 0 ]; then
    psql -d "$database" -v ON_ERROR_STOP=1 -q -X "$@"
  elif [[ ${admin[0]} == postgres*://* ]]; then
    local url=${admin[0]}
    local rest=${url#*://}
    local query=""
    [[ $rest == *\?* ]] && query="?${rest#*\?}" && rest=${rest%%\?*}
    local authority=${rest%%/*}
    psql "${url%%://*}://$authority/$database$query" -v ON_ERROR_STOP=1 -q -X "$@"
  else
    psql "${admin[0]} dbname=$database" -v ON_ERROR_STOP=1 -q -X "$@"
  fi
}

role_exists() {
  [ "$(psql_as_admin -tA -c "SELECT 1 FROM pg_roles WHERE rolname = '$1'")" = 1 ]
}
make_role() { # NAME LOGIN|NOLOGIN
  if role_exists "$1"; then
    psql_as_admin -c "ALTER ROLE $1 $2"
  else
    psql_as_admin -c "CREATE ROLE $1 $2"
  fi
}

make_role "$owner" LOGIN
make_role "$station" NOLOGIN
[ -n "$reader" ] && make_role "$reader" NOLOGIN
[ -n "$web" ] && make_role "$web" LOGIN
for login in "${logins[@]}"; do
  make_role "$login" LOGIN
  psql_as_admin -c "GRANT $station TO $login"
done
for login in "${reader_logins[@]}"; do
  make_role "$login" LOGIN
  psql_as_admin -c "GRANT $reader TO $login"
done

if [ "$(psql_as_admin -tA -c "SELECT 1 FROM pg_database WHERE datname = '$database'")" != 1 ]; then
  psql_as_admin -c "CREATE DATABASE $database OWNER $owner"
fi
psql_as_admin -c "REVOKE ALL ON DATABASE $database FROM PUBLIC"
psql_as_admin -c "GRANT CONNECT ON DATABASE $database TO $owner, $station"
[ -n "$reader" ] && psql_as_admin -c "GRANT CONNECT ON DATABASE $database TO $reader"
[ -n "$web" ] && psql_as_admin -c "GRANT CONNECT ON DATABASE $database TO $web"

readers=$station
[ -n "$reader" ] && readers="$readers, $reader"
[ -n "$web" ] && readers="$readers, $web"
in_database <<SQL
REVOKE ALL ON SCHEMA public FROM PUBLIC;
GRANT USAGE, CREATE ON SCHEMA public TO $owner;
GRANT USAGE ON SCHEMA public TO $readers;
-- The web view's logins: their own schema, which only the web view's role may use.
CREATE SCHEMA IF NOT EXISTS tensa42_web AUTHORIZATION $owner;
REVOKE ALL ON SCHEMA tensa42_web FROM PUBLIC;
REVOKE ALL ON ALL TABLES IN SCHEMA tensa42_web FROM PUBLIC, $station${reader:+, $reader};
ALTER DEFAULT PRIVILEGES FOR ROLE $owner IN SCHEMA tensa42_web REVOKE ALL ON TABLES FROM PUBLIC;
-- The tables the owner makes from now on, and those it made already.
ALTER DEFAULT PRIVILEGES FOR ROLE $owner IN SCHEMA public
  GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO $station;
ALTER DEFAULT PRIVILEGES FOR ROLE $owner IN SCHEMA public
  GRANT USAGE, SELECT ON SEQUENCES TO $station;
GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO $station;
GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO $station;
SQL
for only_reads in $reader $web; do
  in_database <<SQL
ALTER DEFAULT PRIVILEGES FOR ROLE $owner IN SCHEMA public GRANT SELECT ON TABLES TO $only_reads;
GRANT SELECT ON ALL TABLES IN SCHEMA public TO $only_reads;
SQL
done
if [ -n "$web" ]; then
  in_database <<SQL
GRANT USAGE ON SCHEMA tensa42_web TO $web;
ALTER DEFAULT PRIVILEGES FOR ROLE $owner IN SCHEMA tensa42_web
  GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO $web;
ALTER DEFAULT PRIVILEGES FOR ROLE $owner IN SCHEMA tensa42_web
  GRANT USAGE, SELECT ON SEQUENCES TO $web;
GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA tensa42_web TO $web;
GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA tensa42_web TO $web;
SQL
fi

echo "Roles ready in database $database: owner $owner, stations $station${reader:+, readers $reader}${web:+, web view $web}."
echo "Next, as $owner, make the tables, or bring them up to date after an update of tensa42:"
echo "  tensa42-cli db upgrade --database postgresql://$owner@SERVER/$database"
