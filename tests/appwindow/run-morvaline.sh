#!/bin/sh
# Starts the morvaline program on a virtual X server, photographs its window, hands it a
# sound through a second start, and tells it to quit by each terminating signal: it must save
# the sound it was handed.
# usage: run-morvaline.sh MORVALINE HOME OUTPUT.png XSHOT    (exit 77: skipped)
set -u
program=$1 home=$2 output=$3 xshot=$4
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed: skipped"; exit 77; }
. "$(dirname "$0")/../support/headless-session.sh"
start_xvfb 141 190 1280x900x24
unset QT_QPA_PLATFORM
rm -rf "$home"
export MORVALINE_HOME="$home"
# No sound server for this run: the window opens all the same.
export JACK_DEFAULT_SERVER="morv-none-$$" JACK_NO_START_SERVER=1
sleep 1

# Without a display the program says so.
if DISPLAY= WAYLAND_DISPLAY= "$program" >"$work/nodisplay.log" 2>&1; then
    echo "the program ran without a display"; exit 1
fi
grep -q "no display" "$work/nodisplay.log" || { echo "no word about the display:"; cat "$work/nodisplay.log"; exit 1; }

"$program" >"$work/first.log" 2>&1 &
first=$!
pids="$first $pids"
for i in $(seq 1 100); do
    [ -f "$home/Documents/morvaline/last.state" ] || [ -d "$home/instruments" ] && break
    sleep 0.1
done
sleep 3
kill -0 "$first" 2>/dev/null || { echo "morvaline ended early:"; cat "$work/first.log"; exit 1; }
mkdir -p "$(dirname "$output")"
"$xshot" "$output" || { echo "no screenshot"; exit 1; }

sound=$(find "$home/instruments" -name '*.morv' | head -n 1)
[ -n "$sound" ] || { echo "no factory sound in the library"; exit 1; }
state="$home/Documents/morvaline/last.state"
# Hands the running program $1 (output in $3) a copy of the sound under the name "Handed Over
# $2", quits it by signal $2 and looks for that sound in the state it saved. A closed terminal
# sends HUP.
hand_over_and_quit() {
    running=$1 signal=$2 log=$3
    cp "$sound" "$work/Handed Over $signal.morv"
    "$program" "$work/Handed Over $signal.morv" >"$work/second.log" 2>&1 || { echo "second start failed:"; cat "$work/second.log"; exit 1; }
    grep -q "handed 1 file" "$work/second.log" || { echo "the second start did not hand its file over:"; cat "$work/second.log"; exit 1; }
    sleep 1
    kill "-$signal" "$running"
    for i in $(seq 1 100); do kill -0 "$running" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$running" 2>/dev/null; then echo "morvaline did not quit on $signal"; exit 1; fi
    wait "$running"
    status=$?
    [ "$status" -eq 0 ] || { echo "morvaline quit on $signal with $status:"; cat "$log"; exit 1; }
    [ -f "$state" ] || { echo "no last.state was saved on $signal"; exit 1; }
    grep -aq "Handed Over $signal" "$state" || { echo "the state saved on $signal does not hold the handed sound"; cat "$log"; exit 1; }
}
hand_over_and_quit "$first" TERM "$work/first.log"
for signal in HUP INT; do
    "$program" >"$work/run.log" 2>&1 &
    running=$!
    pids="$running $pids"
    sleep 3
    kill -0 "$running" 2>/dev/null || { echo "morvaline ended early:"; cat "$work/run.log"; exit 1; }
    hand_over_and_quit "$running" "$signal" "$work/run.log"
done
echo "ok"
