#!/bin/sh
# Starts the built Standalone app on a display (a virtual one when none is
# set), lets it run with the factory presets in a data root of its own, then
# asks it to quit as a desktop does (SIGINT) and checks that it shut down
# cleanly: exit status 0 and the processor's teardown in its log.
#
#   standalone_test.sh APP FACTORY_WRITER
set -eu
app="$1"
writer="$2"

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a "$0" "$@"
fi

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export XDG_DATA_HOME="$root"
# The framework keeps the app's own settings below "~": keep them in the run's folder too.
mkdir -p "$root/home"
export HOME="$root/home"
"$writer" > /dev/null

# One test process at a time shows windows on a display (the unit tests'
# window tests take the same lock): a window mapped by another takes the focus.
# A local X server's own lock file serves while it runs and leaves nothing
# behind; elsewhere a file of ours stands in.
number=$(printf '%s' "$DISPLAY" | sed -n 's/^:\([0-9][0-9]*\)\(\.[0-9]*\)\{0,1\}$/\1/p')
if [ -n "$number" ] && [ -r "/tmp/.X$number-lock" ]; then
    exec 9< "/tmp/.X$number-lock"
else
    exec 9> "/tmp/tolvar-test-display$(printf '%s' "$DISPLAY" | tr -c 'A-Za-z0-9' '_').lock"
fi
flock 9

"$app" > "$root/out.txt" 2>&1 &
pid=$!
sleep 4
if ! kill -0 "$pid" 2> /dev/null; then
    echo "the app ended by itself:"; cat "$root/out.txt"; exit 1
fi
kill -INT "$pid"
status=0
wait "$pid" || status=$?
log="$root/Velmarok/Tolvar_logfile.txt"
[ "$status" -eq 0 ] || { echo "exit status $status"; cat "$root/out.txt"; exit 1; }
grep -q "Loaded as Standalone" "$log" || { echo "no start line in the log"; exit 1; }
grep -q "TheModel::dtor" "$log" || { echo "the model was not taken apart"; exit 1; }
grep -q "TheProcessor::dtor" "$log" || { echo "the processor was not taken apart"; exit 1; }
if grep -q "Main factory preset missing" "$log"; then echo "the factory preset was not found"; exit 1; fi
echo "started, loaded the factory preset and quit cleanly"
