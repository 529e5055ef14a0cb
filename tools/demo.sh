#!/usr/bin/env bash
# The program doing its job under Wine, as an administrator would see it on
# Windows: install the service from a folder holding trellium.exe as released
# (the optimised build) and the engine, start it, look at it running, stop it,
# uninstall it. The engine here is the project's stand-in for tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/release/bin
export WINEPREFIX=$root/build/win64/demo-prefix WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
"$root/tools/wine/prefix.sh" ensure "$WINEPREFIX"
wineserver -k 2>/dev/null || true

demo=$(mktemp -d)/Gateway
mkdir -p "$demo"
trap 'exec 3>&-; wineserver -k 2>/dev/null || true; rm -rf "$(dirname "$demo")"' EXIT
cp "$bin/trellium.exe" "$bin/libtolvane.dll" "$demo/"
echo "start=block" >"$demo/tolvane-stand-in.txt"   # the stand-in engine runs until stopped
cd "$demo"

# Wine keeps its service manager only while an ordinary process lives; this
# one starts Wine with the event-log trace, where the service's events show.
events=$(mktemp)
exec 3> >(WINEDEBUG=-all,+eventlog,fixme+advapi wine "$bin/holder.exe" >/dev/null 2>"$events")
sleep 3

step() { printf '\n== %s\n' "$*"; }
# What a file's properties say about it, as Windows reads its version resource.
describe() { wine "$bin/image_resources.exe" "$1" | tr -d '\r' | grep -E "^($2): " | sed 's/^/  /'; }

step "the folder $(pwd)"
echo "  trellium.exe, the release build:"
describe trellium.exe 'ProductVersion|LegalCopyright'
echo "  libtolvane.dll is NOT the gateway engine: it is the project's stand-in for"
echo "  tests, which only notes each call in tolvane-stand-in.log. Its properties:"
describe libtolvane.dll 'FileDescription'
step "trellium.exe -service install   (from $(pwd))"
wine trellium.exe -service install && echo "status $?"
step "trellium.exe -service start"
wine trellium.exe -service start && echo "status $?"
sleep 2
step "sc query gateway"
wine sc query gateway | tr -d '\r' | grep -E 'SERVICE_NAME|STATE'
step "trellium.exe -service stop"
wine trellium.exe -service stop && echo "status $?"
wine sc query gateway | tr -d '\r' | grep -E 'STATE|EXIT_CODE'
step "event log entries of the source gateway"
grep -E 'eventlog:ReportEventW' "$events" | sed -E 's/^.*ReportEventW L"(.*)"$/  \1/'
step "the engine's journal"
sed 's/^/  /' tolvane-stand-in.log
step "trellium.exe -service uninstall"
wine trellium.exe -service uninstall && echo "status $?"
rm -f "$events"
