# Sourced by the window tests (POSIX sh): a private work folder, the processes the test starts
# (each pid goes to $pids, a JACK server's to $servers; all are stopped when the script exits,
# also when it is interrupted), and a virtual X server on a free display.

work=$(mktemp -d)
pids=""     # the display and the clients
servers=""  # JACK servers: stopped last, and given time to leave cleanly

# Whether any of the given processes still runs (an exited child waits as a zombie: not running).
any_running() {
    for pid in "$@"; do
        state=$(ps -o stat= -p "$pid" 2>/dev/null) || continue
        case "$state" in Z*|"") ;; *) return 0 ;; esac
    done
    return 1
}

# TERM, up to SECONDS to end, then KILL.
stop_processes() {
    grace=$1
    shift
    for pid in "$@"; do kill "$pid" 2>/dev/null; done
    for i in $(seq 1 $((grace * 10))); do any_running "$@" || break; sleep 0.1; done
    for pid in "$@"; do kill -9 "$pid" 2>/dev/null; done
    for pid in "$@"; do wait "$pid" 2>/dev/null; done
}

stop_all() {
    # A JACK client whose server went first can hang on its way out: the clients go first.
    stop_processes 2 $pids
    # A server killed hard leaves its entry in JACK's registry, and a few such entries keep
    # every later server from starting: it gets time to shut down.
    stop_processes 10 $servers
    rm -rf "$work"
}
trap stop_all EXIT
trap 'exit 1' INT TERM HUP

# Starts Xvfb on the first free display of FIRST..LAST with SIZE (e.g. 1280x800x24) and exports
# DISPLAY for it.
start_xvfb() {
    display=""
    for n in $(seq "$1" "$2"); do
        if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
    done
    [ -n "$display" ] || { echo "no free X display number"; exit 1; }
    Xvfb ":$display" -screen 0 "$3" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids="$pids $!"
    export DISPLAY=":$display"
}
