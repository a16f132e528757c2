#!/usr/bin/env bash
# A private Firebird 3 server for the tests that need a real server.
#
#   firebird-server.sh start [ENV_FILE]   install the server if missing, start it, wait until it
#                                         answers, and write ENV_FILE (default build/firebird-test.env)
#   firebird-server.sh stop  [ENV_FILE]   stop the server ENV_FILE describes and remove its files
#   firebird-server.sh pause [ENV_FILE]   stop the server but keep its files, port and password
#   firebird-server.sh resume [ENV_FILE]  start a paused server again on the same port
#
# The instance has its own configuration, security database, lock files and SYSDBA password in a
# fresh folder under /tmp, listens on 127.0.0.1 only, and runs without systemd. It never touches a
# system-wide server: when port 3050 is taken it picks the next free port. ENV_FILE (mode 600) holds
#   CRYO_TEST_SERVER           127.0.0.1/<port>
#   CRYO_TEST_SERVER_PASSWORD  the SYSDBA password
#   CRYO_TEST_SERVER_DIR       a folder the server writes its databases into
# plus what stop needs to find the instance again.
set -euo pipefail
cd "$(dirname "$0")/.."

action=${1:-}
env_file=${2:-build/firebird-test.env}

FIREBIRD_BIN=/usr/sbin/firebird
SYSTEM_SECURITY_DB=/var/lib/firebird/3.0/system/security3.fdb
STATE_PREFIX=/tmp/cryoledger-fbserver.

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

die() { echo "firebird-server: $*" >&2; exit 1; }

install_if_missing() {
  local missing=()
  for p in firebird3.0-server firebird3.0-utils; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "firebird-server: installing ${missing[*]}"
  # Keep the package from starting a system-wide server of its own: the tests
  # run a private one. policy-rc.d is Debian's switch for that.
  local policy=/usr/sbin/policy-rc.d made_policy=0
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
    $SUDO chmod 755 "$policy"
    made_policy=1
  fi
  local rc=0
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq || rc=$?
  [ "$rc" -eq 0 ] && { $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null || rc=$?; }
  [ "$made_policy" -eq 1 ] && $SUDO rm -f "$policy"
  [ "$rc" -eq 0 ] || die "installing ${missing[*]} failed"
}

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

free_port() {
  local port
  for port in 3050 $(seq 3051 3099); do
    port_in_use "$port" || { echo "$port"; return 0; }
  done
  die "no free port between 3050 and 3099 on 127.0.0.1"
}

# The folder that holds the engine's message file.
firebird_root() {
  local msg
  for msg in /usr/lib/*/firebird/3.0/firebird.msg /usr/lib/firebird/3.0/firebird.msg; do
    [ -e "$msg" ] && { dirname "$msg"; return 0; }
  done
  die "firebird.msg not found; is firebird3.0-common installed?"
}

is_our_server() {
  local pid=$1
  [ -n "$pid" ] && [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$FIREBIRD_BIN" ]
}

# Runs a command as the instance's engine: its user, its configuration (FIREBIRD) and lock files
# (FIREBIRD_LOCK). The command replaces the shell, so a background one's pid is the command's own.
as_engine() {
  local state=$1
  shift
  if [ "$(id -u)" -eq 0 ]; then
    exec setpriv --reuid=firebird --regid=firebird --init-groups env "FIREBIRD=$state/conf" "FIREBIRD_LOCK=$state/lock" "$@"
  else
    exec env "FIREBIRD=$state/conf" "FIREBIRD_LOCK=$state/lock" "$@"
  fi
}

# Starts the server of an instance's folder and waits until it answers; sets server_pid.
launch() {
  local state=$1 port=$2 password=$3 pid
  as_engine "$state" "$FIREBIRD_BIN" </dev/null >>"$state/server.log" 2>&1 &
  pid=$!
  server_pid=$pid
  local tries=0
  until ISC_USER=SYSDBA ISC_PASSWORD=$password fbsvcmgr "127.0.0.1/$port:service_mgr" -info_server_version \
      >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || { cat "$state/server.log" >&2; die "the server ended while starting"; }
    tries=$((tries + 1))
    [ "$tries" -ge 150 ] && die "the server did not answer within 30 s"
    sleep 0.2
  done
  is_our_server "$pid" || die "process $pid is not $FIREBIRD_BIN"
}

# Set by start; a start that fails part-way removes what it made.
server_pid=""
server_state=""
start_done=0

undo_failed_start() {
  [ "$start_done" -eq 1 ] && return 0
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null || true
  fi
  [ -n "$server_state" ] && rm -rf "$server_state"
  return 0
}

start() {
  if [ -e "$env_file" ]; then
    is_our_server "$(sed -n 's/^CRYO_TEST_SERVER_PID=//p' "$env_file")" \
      && die "the server of $env_file is still running (run: $0 stop $env_file)"
    stop >/dev/null   # left over from a run that could not stop it
  fi
  install_if_missing
  [ -x "$FIREBIRD_BIN" ] || die "$FIREBIRD_BIN is missing"
  command -v isql-fb >/dev/null || die "isql-fb is missing (firebird3.0-utils)"
  command -v fbsvcmgr >/dev/null || die "fbsvcmgr is missing (firebird3.0-utils)"

  local port state run_as password root pid
  port=$(free_port)
  trap undo_failed_start EXIT
  state=$(mktemp -d "${STATE_PREFIX}XXXXXX")
  server_state=$state
  mkdir -p "$state/conf" "$state/lock" "$state/data"
  root=$(firebird_root)

  # As root the server runs as its own system user; otherwise as the caller.
  if [ "$(id -u)" -eq 0 ]; then run_as=firebird; else run_as=$(id -un); fi

  $SUDO cat "$SYSTEM_SECURITY_DB" > "$state/conf/security3.fdb" \
    || die "cannot read $SYSTEM_SECURITY_DB"
  cat > "$state/conf/firebird.conf" <<EOF
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $port
SecurityDatabase = $state/conf/security3.fdb
UdfAccess = None
EOF
  cat > "$state/conf/databases.conf" <<EOF
security.db = $state/conf/security3.fdb
{
	RemoteAccess = false
}
EOF
  ln -s "$root/firebird.msg" "$state/conf/firebird.msg"
  for f in plugins.conf fbtrace.conf; do
    [ -e "/etc/firebird/3.0/$f" ] && ln -s "/etc/firebird/3.0/$f" "$state/conf/$f"
  done
  if [ "$run_as" = firebird ]; then
    chown -R firebird:firebird "$state"
  fi
  chmod -R go-rwx "$state"

  password=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
  # Through stdin, so the password never shows in a process list.
  printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$password" \
    | (as_engine "$state" isql-fb -q -user SYSDBA "$state/conf/security3.fdb") >/dev/null

  launch "$state" "$port" "$password"
  pid=$server_pid

  mkdir -p "$(dirname "$env_file")"
  (
    umask 077
    cat > "$env_file" <<EOF
CRYO_TEST_SERVER=127.0.0.1/$port
CRYO_TEST_SERVER_PASSWORD=$password
CRYO_TEST_SERVER_DIR=$state/data
CRYO_TEST_SERVER_PID=$pid
CRYO_TEST_SERVER_STATE=$state
EOF
  )
  chmod 600 "$env_file"
  start_done=1
  echo "firebird-server: listening on 127.0.0.1:$port (pid $pid), settings in $env_file"
}

env_value() {
  sed -n "s/^$1=//p" "$env_file"
}

end_server() {
  local pid=$1
  if is_our_server "$pid"; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
      is_our_server "$pid" || break
      sleep 0.2
    done
    is_our_server "$pid" && kill -KILL "$pid" 2>/dev/null || true
  fi
  return 0
}

# The server goes away as a crash or a restart takes it: its clients lose their connections.
pause() {
  [ -e "$env_file" ] || die "$env_file not found"
  end_server "$(env_value CRYO_TEST_SERVER_PID)"
  echo "firebird-server: paused"
}

resume() {
  [ -e "$env_file" ] || die "$env_file not found"
  local state port password
  is_our_server "$(env_value CRYO_TEST_SERVER_PID)" && { echo "firebird-server: running"; return 0; }
  state=$(env_value CRYO_TEST_SERVER_STATE)
  port=$(env_value CRYO_TEST_SERVER | sed 's|.*/||')
  password=$(env_value CRYO_TEST_SERVER_PASSWORD)
  [ -d "$state" ] || die "$state is gone"
  port_in_use "$port" && die "port $port was taken while the server was paused"
  launch "$state" "$port" "$password"
  sed -i "s/^CRYO_TEST_SERVER_PID=.*/CRYO_TEST_SERVER_PID=$server_pid/" "$env_file"
  echo "firebird-server: listening on 127.0.0.1:$port again (pid $server_pid)"
}

stop() {
  [ -e "$env_file" ] || { echo "firebird-server: $env_file not found, nothing to stop"; return 0; }
  local pid state
  pid=$(env_value CRYO_TEST_SERVER_PID)
  state=$(env_value CRYO_TEST_SERVER_STATE)
  end_server "$pid"
  case "$state" in
    "$STATE_PREFIX"??????) rm -rf "$state" ;;
  esac
  rm -f "$env_file"
  echo "firebird-server: stopped"
}

case "$action" in
  start) start ;;
  stop) stop ;;
  pause) pause ;;
  resume) resume ;;
  *) echo "usage: $0 start|stop|pause|resume [ENV_FILE]" >&2; exit 2 ;;
esac
