#!/usr/bin/env bash
# The program doing its job under Wine, as an administrator would see it on
# Windows: install the service from a folder holding trellium.exe as released
# (the optimised build) and the engine, start it, look at it running, stop it,
# uninstall it. The engine here is the project's stand-in for tests. Every step
# is checked: the first that does not show what it claims ends the demo with
# status 1 and its name.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/release/bin
# A prefix of the demo's own, made afresh each time: no test rebuilds it, and
# nothing an earlier demo or `make run ARGS=...` left in it can change this one.
export WINEPREFIX=$root/build/release/demo-prefix WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
"$root/tools/wine/prefix.sh" fresh "$WINEPREFIX"

demo=$(mktemp -d)/Gateway
mkdir -p "$demo"
events=$(mktemp)
trap 'exec 3>&-; wineserver -k 2>/dev/null || true; rm -rf "$(dirname "$demo")" "$events"' EXIT
cp "$bin/trellium.exe" "$bin/trellium.pdb" "$bin/libtolvane.dll" "$demo/"
# The stand-in engine runs until stopped, as a real engine would.
echo "start=block" >"$demo/tolvane-stand-in.txt"
cd "$demo"

failed() { printf '\ndemo failed at "%s": %s\n' "$current" "$*" >&2; exit 1; }
step() { current=$*; printf '\n== %s\n' "$current"; }
# Runs one of the administrator's commands; it must end with status 0.
command_step() {
  step "$*"
  local status=0
  wine "$@" || status=$?
  echo "  status $status"
  ((status == 0)) || failed "status $status"
}
state() { wine sc query gateway | tr -d '\r' | sed -nE 's/^ *STATE *: *[0-9]+ +([A-Z_]+).*$/\1/p'; }
# Waits up to 30 s for the service's state, shows it, and fails on any other.
expect_state() {
  local now=
  for _ in $(seq 300); do
    now=$(state)
    [ "$now" = "$1" ] && break
    sleep 0.1
  done
  echo "  sc query gateway: STATE ${now:-(none)}"
  [ "$now" = "$1" ] || failed "the service is ${now:-not registered}, not $1"
}
# What a file's properties say about it, as Windows reads its version resource.
describe() { wine "$bin/image_resources.exe" "$1" | tr -d '\r' | grep -E "^($2): " | sed 's/^/  /'; }

# Wine keeps its service manager only while an ordinary process lives; this
# one starts Wine with the event-log trace, where the service's events show.
# It says "ready" once it runs; nothing else may start Wine before it.
ready=$(dirname "$demo")/holder-ready
mkfifo "$ready"
exec 3> >(WINEDEBUG=-all,+eventlog,fixme+advapi wine "$bin/holder.exe" >"$ready" 2>"$events")
current="start Wine"
read -r -t 120 _ <"$ready" || failed "holder.exe did not start"

step "the folder $(pwd)"
echo "  trellium.exe, the release build:"
describe trellium.exe 'ProductVersion|LegalCopyright'
echo "  libtolvane.dll is NOT the gateway engine: it is the project's stand-in for"
echo "  tests, which only notes each call in tolvane-stand-in.log. Its properties:"
describe libtolvane.dll 'FileDescription'

command_step trellium.exe -service install
expect_state STOPPED
command_step trellium.exe -service start
expect_state RUNNING
command_step trellium.exe -service stop
expect_state STOPPED

step "event log entries of the source gateway"
messages=$(grep -E 'eventlog:ReportEventW' "$events" | sed -E 's/^.*ReportEventW L"(.*)"$/\1/') || true
printf '%s\n' "$messages" | sed 's/^/  /'
[ "$messages" = $'Running under service manager.\nI\'m Stopping!\nStopped!' ] ||
  failed "the events are not the three of a service life"

step "the engine's journal"
[ -f tolvane-stand-in.log ] || failed "the engine wrote no journal"
sed 's/^/  /' tolvane-stand-in.log
calls=$(sed -nE 's/^(start|stop)-enter .*/\1/p' tolvane-stand-in.log | tr '\n' ' ')
[ "$calls" = "start stop " ] || failed "the engine's Start and Stop were not each called once: $calls"

command_step trellium.exe -service uninstall
[ -z "$(state)" ] || failed "the service is still registered"
printf '\ndemo done: installed, started, stopped and uninstalled under Wine\n'
