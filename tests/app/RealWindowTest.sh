#!/usr/bin/env bash
# The program in a real X session (a private Xvfb display with a window manager), driven by mouse and
# keyboard: a page field left unreadable while the user is in another program says nothing there, and
# says it once when the user comes back and acts in the program's window.
#   RealWindowTest.sh <program> <demo-printers>
set -euo pipefail
program=$1
demo_printers=$2
work=$(mktemp -d)
pids=()

cleanup() {
  local pid
  # The program first (a child of the demo system's script), then the script and the X session.
  for pid in $(pgrep -P "${program_pid:-0}" 2>/dev/null) "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  "$demo_printers" stop "$work/demo" >/dev/null 2>&1 || true
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -s "$work/program.log" ] && sed 's/^/program: /' "$work/program.log" >&2
  exit 1
}

for tool in Xvfb openbox xdotool xmessage xprop; do
  command -v "$tool" >/dev/null || fail "$tool is missing: scripts/install-deps installs it"
done

# Polls a command until it succeeds, for up to $1 seconds (generous: a loaded machine runs the
# sanitizer build slowly).
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# A display of its own: the server picks a free number and writes it to descriptor 3.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for 60 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(head -n1 "$work/display")
export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config
export XDG_RUNTIME_DIR=$work/runtime LANG=C.UTF-8 LC_ALL=C.UTF-8
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 60 wm_running || fail "the window manager did not start"

# Another program, in a corner the program's window does not cover.
xmessage -geometry +1300+1100 -buttons "" "Another program" >/dev/null 2>&1 &
pids+=($!)
other_shown() { other=$(xdotool search --onlyvisible --class xmessage 2>/dev/null | head -n1) && [ -n "$other" ]; }
wait_for 60 other_shown || fail "the other program's window did not show"

# The program on a demo print system of its own; sanitizer leak reports at exit are not this
# test's concern.
ASAN_OPTIONS=detect_leaks=0 "$demo_printers" run "$work/demo" "$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

# The main window: the program's large window titled with its name (the splash has no frame title).
main_shown() {
  local w width
  for w in $(xdotool search --onlyvisible --name '^Dravik$' 2>/dev/null); do
    width=$(xdotool getwindowgeometry "$w" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
    if [ "${width:-0}" -gt 600 ]; then
      main=$w
      return 0
    fi
  done
  return 1
}
wait_for 120 main_shown || fail "the main window did not show"

# Message boxes carry the program's name as their title, as the main window does.
boxes() { xdotool search --onlyvisible --name '^Dravik$' 2>/dev/null | grep -vx "$main" | wc -l; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
no_box() { [ "$(boxes)" = 0 ]; }
one_box() { [ "$(boxes)" = 1 ]; }

wait_for 60 active_is "$main" || xdotool windowactivate --sync "$main"
wait_for 60 active_is "$main" || fail "the main window did not get the focus"

# Pocket page, main-window coordinates: Lower left X (control 2200) and Upper right Y (2203).
lower_left_x=(124 164)
upper_right_y=(197 188)

# The user clears Lower left X to look a number up elsewhere, and clicks the other program.
xdotool mousemove --sync --window "$main" "${lower_left_x[@]}" click 1
xdotool key --clearmodifiers ctrl+a BackSpace
sleep 0.5
no_box || fail "a message came before the user left the window"
xdotool mousemove --sync --window "$other" 40 15 click 1
wait_for 60 active_is "$other" || fail "the other program did not get the focus"
# The program reads the field as its window loses the focus; give it ample time to (wrongly) speak.
for _ in $(seq 20); do
  no_box || fail "a message box came while the user was in the other program"
  active_is "$other" || fail "the other program lost the focus while the user was in it"
  sleep 0.2
done

# Back in the program, the user's next act (a click on another field) says it, once.
xdotool mousemove --sync --window "$main" "${upper_right_y[@]}" click 1
wait_for 60 one_box || fail "no message when the user came back and acted: $(boxes) boxes"
sleep 2
one_box || fail "not exactly one message box: $(boxes)"
box=$(xdotool search --onlyvisible --name '^Dravik$' | grep -vx "$main")
wait_for 30 active_is "$box" || fail "the message box does not have the focus"
xdotool key --clearmodifiers Return
wait_for 60 no_box || fail "the message box did not close"
sleep 1
no_box || fail "a second message came after the first was closed"

# The program closes cleanly from the window manager's close command.
ended() {
  local state
  state=$(ps -o stat= -p "$program_pid" 2>/dev/null) || return 0
  [[ $state == Z* ]]
}
xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4
wait_for 120 ended || fail "the program did not end"
status=0
wait "$program_pid" || status=$?
[ "$status" = 0 ] || fail "the program ended with status $status"
