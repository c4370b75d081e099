#!/bin/sh
# Opens the plugin's window in jalv.gtk3 on a virtual X server with a JACK server on the
# dummy driver, plays a few seconds, photographs the screen and closes the host.
# usage: run-in-jalv.sh LV2_PATH OUTPUT.png XSHOT    (exit 77: skipped)
set -u
lv2path=$1 output=$2 xshot=$3
for tool in Xvfb jalv.gtk3 jackd jack_midiseq jack_connect; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed: the run in a real host is skipped (scripts/install-deps installs it)"
        exit 77
    fi
done
. "$(dirname "$0")/../support/headless-session.sh"
start_xvfb 91 140 1280x800x24
export JACK_DEFAULT_SERVER="morv-jalv-$$"
jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
servers="$!"
sleep 2

export LV2_PATH="$lv2path"
# The window draws on the virtual display, whatever platform the caller's Qt programs use.
unset QT_QPA_PLATFORM
jalv.gtk3 -x --jack-name "morvaline-$$" urn:morvaline:plugin >"$work/jalv.log" 2>&1 &
jalv=$!
pids="$jalv $pids"
# The window opens; a sequencer then holds a chord, which the keyboard lights up.
sleep 5
jack_midiseq "morv-seq-$$" 96000 0 48 90000 0 52 90000 0 55 90000 >"$work/seq.log" 2>&1 &
pids="$! $pids"
sleep 1
jack_connect "morv-seq-$$:out" "morvaline-$$:events" || { echo "cannot connect the sequencer"; cat "$work/jalv.log"; exit 1; }
sleep 2
if ! kill -0 "$jalv" 2>/dev/null; then
    echo "jalv.gtk3 ended early:"; cat "$work/jalv.log"
    exit 1
fi
if ! grep -q "UI:.*urn:morvaline:ui\|urn:morvaline:ui" "$work/jalv.log"; then
    echo "jalv did not take the plugin's own window:"; cat "$work/jalv.log"
    exit 1
fi
mkdir -p "$(dirname "$output")"
"$xshot" "$output" || { echo "no screenshot"; exit 1; }
kill -INT "$jalv"
for i in $(seq 1 50); do kill -0 "$jalv" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$jalv" 2>/dev/null; then echo "jalv did not close"; exit 1; fi
wait "$jalv"; status=$?
cat "$work/jalv.log"
echo "screenshot: $output"
[ "$status" -eq 0 ] || [ "$status" -eq 130 ] || { echo "jalv exited with $status"; exit 1; }
exit 0
