# Sourced by the Windows tests that show windows: bare_x_start starts a bare X server (no
# window manager) on a free display of the game's size, its number kept in $work/display,
# exports DISPLAY, and leaves the server's process id in $xvfb for the test's clean-up.
# Needs $work and the test's fail().
bare_x_start() {
    Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(cat "$work/display")"
}
