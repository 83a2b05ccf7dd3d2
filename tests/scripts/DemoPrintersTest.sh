#!/usr/bin/env bash
# Copies of the program sharing the demo print system (scripts/demo-printers acquire/release), with
# sleeping processes standing in for the copies, and a system made with start for one owner.
#   DemoPrintersTest.sh <demo-printers> shared|killed|script-killed|started
set -euo pipefail
demo_printers=$1
case_name=$2
work=$(mktemp -d)
folder=$work/demo
socket=$folder/cups.sock
copies=()

cleanup() {
  "$demo_printers" stop "$folder" || true
  for pid in "${copies[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Polls a command until it succeeds, for up to 60 seconds: only a fault waits that long, however busy
# the machine is.
wait_for() {
  local deadline=$((SECONDS + 60))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}
gone() { ! kill -0 "$1" 2>/dev/null; }

# Starts a stand-in for a copy of the program; its pid in $copy.
start_copy() {
  sleep 600 &
  copy=$!
  copies+=("$copy")
}

scheduler() { pgrep -f -- "-c $folder/conf/cupsd.conf" || true; }
no_scheduler() { [ -z "$(scheduler)" ]; }

expect_queues() {
  local queues
  queues=$(CUPS_SERVER=$socket lpstat -e 2>&1) || fail "$1: the demo scheduler does not answer: $queues"
  [ "$(sort <<<"$queues" | tr '\n' ' ')" = "Demo-Drumo Demo-Halvo Demo-Tobrin Demo-Vesko " ] ||
    fail "$1: the demo queues are not listed: $queues"
}

expect_stopped() {
  [ -z "$(scheduler)" ] || fail "$1: the demo scheduler still runs"
}

# The number of looks the watcher has taken since the system started.
watcher_looks() {
  local looks
  looks=$(cat "$folder/watch.looks" 2>/dev/null) || true
  echo "${looks:-0}"
}

# Waits until the watcher (pid $1) has taken $2 more looks than now, or has ended.
await_looks() {
  local target=$(($(watcher_looks) + $2))
  while [ "$(watcher_looks)" -lt "$target" ] && kill -0 "$1" 2>/dev/null; do sleep 0.05; done
}

case $case_name in
  shared)
    # Two copies starting at the same moment get one system; it stays until the second one leaves.
    start_copy; first=$copy
    start_copy; second=$copy
    "$demo_printers" acquire "$folder" "$first" >"$work/first.out" &
    a=$!
    "$demo_printers" acquire "$folder" "$second" >"$work/second.out" &
    b=$!
    wait "$a" || fail "the first copy did not get the system"
    wait "$b" || fail "the second copy did not get the system"
    [ "$(cat "$work/first.out")" = "$socket" ] && [ "$(cat "$work/second.out")" = "$socket" ] ||
      fail "the copies were not given the demo socket"
    [ "$(scheduler | wc -l)" = 1 ] || fail "not exactly one demo scheduler runs: $(scheduler)"
    running=$(scheduler)

    "$demo_printers" release "$folder" "$first"
    expect_queues "after the first copy left"
    [ "$(scheduler)" = "$running" ] || fail "the scheduler was restarted when the first copy left"

    "$demo_printers" release "$folder" "$second"
    expect_stopped "after the last copy left"
    ;;
  killed)
    # A copy killed before it could leave is not counted.
    start_copy; killed=$copy
    start_copy; survivor=$copy
    "$demo_printers" acquire "$folder" "$killed" >/dev/null
    "$demo_printers" acquire "$folder" "$survivor" >/dev/null
    kill -9 "$killed"
    wait "$killed" 2>/dev/null || true
    "$demo_printers" release "$folder" "$survivor"
    expect_stopped "after the only live copy left"

    # A scheduler that died is replaced by the next copy; the one still using it keeps it.
    start_copy; first=$copy
    "$demo_printers" acquire "$folder" "$first" >/dev/null
    dead=$(scheduler)
    kill -9 "$dead"
    wait_for gone "$dead" || fail "the killed scheduler did not end"
    start_copy; second=$copy
    "$demo_printers" acquire "$folder" "$second" >/dev/null
    expect_queues "after the scheduler died and a copy started"
    "$demo_printers" release "$folder" "$second"
    expect_queues "while the first copy still uses the new scheduler"
    "$demo_printers" release "$folder" "$first"
    expect_stopped "after the last copy left"
    ;;
  script-killed)
    # A copy whose script was killed keeps its system while its program runs; the watcher stops the
    # system once that program ends too.
    export DEMO_PRINTERS_WATCH_SECONDS=0.2
    "$demo_printers" run "$folder" bash -c 'echo "$CUPS_SERVER" >"$0"; exec sleep 600' "$work/c.env" &
    c_script=$!
    copies+=("$c_script")
    wait_for test -s "$work/c.env" || fail "the program did not start"
    [ "$(cat "$work/c.env")" = "$socket" ] || fail "the program was not given the demo socket"
    c_program=$(pgrep -P "$c_script")
    copies+=("$c_program")
    kill -9 "$c_script"
    wait "$c_script" 2>/dev/null || true

    "$demo_printers" run "$folder" true || fail "a second copy could not run"
    expect_queues "after a second copy ended while the first copy's program runs"
    await_looks "$(cat "$folder/watch.pid")" 2
    expect_queues "after the watcher looked twice, with the first copy's program running"

    kill "$c_program"
    wait_for no_scheduler || true
    expect_stopped "after the last program ended with no script left to release it"
    ;;
  started)
    # A system made with start stays, with no user and after users came and went, until stop.
    export DEMO_PRINTERS_WATCH_SECONDS=0.2
    [ "$("$demo_printers" start "$folder")" = "$socket" ] || fail "start did not give the demo socket"
    watcher=$(cat "$folder/watch.pid")
    kill -0 "$watcher" 2>/dev/null || fail "no watcher runs after start"
    await_looks "$watcher" 2
    expect_queues "after the watcher looked twice with no user"

    "$demo_printers" run "$folder" true || fail "a copy could not run on the started system"
    await_looks "$watcher" 2
    expect_queues "after a copy ran on it and ended, and the watcher looked twice"

    "$demo_printers" stop "$folder"
    expect_stopped "after stop"
    ;;
  *)
    fail "unknown case $case_name"
    ;;
esac
