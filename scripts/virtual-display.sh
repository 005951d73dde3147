# Sourced by the screenshot scripts. start_virtual_display SIZE starts Xvfb on a free display
# number with a screen of SIZE (WIDTHxHEIGHT, 24-bit) and openbox to frame the windows, exports
# DISPLAY, and adds both processes to the caller's `pids` (which its cleanup ends); `work` names the
# caller's scratch folder.
start_virtual_display() {
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$work/display")"
  openbox >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
}
