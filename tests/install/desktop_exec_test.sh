#!/usr/bin/env bash
# desktop_exec_test.sh EXEC PROJECT
# Starts the desktop entry's Exec line as a menu does (no file: %f drops out) and as a
# file manager does (%f is PROJECT), on an Xvfb of its own, and checks the main window
# each time: "Kinovo" alone, then "Kinovo - NAME.qvp".
set -euo pipefail
exec_line=$1 project=$2

# The server picks a free display itself, and does not reset between the two programs
# (a resetting server refuses the next client for a moment).
scratch=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$scratch/display" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$scratch"' EXIT
for _ in $(seq 1 100); do
  [ -s "$scratch/display" ] && break
  sleep 0.1
done
[ -s "$scratch/display" ] || { echo "FAILED: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$scratch/display")"

# The title of the program's main window, or nothing while it has none.
main_window_title() {
  xwininfo -root -tree 2>/dev/null | sed -n 's/^ *0x[0-9a-f]* "\(.*\)": ("kinovo" "Kinovo").*/\1/p' | head -n 1
}

# Starts the command and waits up to 20 s for its main window to be titled `expected`
# (a project opens just after the window shows); then the window must keep that title
# and the program must keep running for another second.
check() {
  local expected=$1; shift
  "$@" >/dev/null 2>&1 &
  local pid=$! title="" status=1
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    title=$(main_window_title)
    if [ "$title" = "$expected" ]; then
      sleep 1
      title=$(main_window_title)
      kill -0 "$pid" 2>/dev/null && [ "$title" = "$expected" ] && status=0
      break
    fi
    sleep 0.2
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ $status -ne 0 ]; then
    echo "FAILED: '$*' shows \"${title:-no main window}\", expected \"$expected\"" >&2
    return 1
  fi
  echo "'$*': \"$title\""
}

# The arguments of the Exec line as a desktop launcher expands them: %f is
# the file as one argument, or no argument at all when there is none.
read -r -a words <<<"$exec_line"
without_file=() with_file=()
for word in "${words[@]}"; do
  if [ "$word" = "%f" ]; then
    with_file+=("$project")
  else
    without_file+=("$word") with_file+=("$word")
  fi
done
check "Kinovo" "${without_file[@]}"
check "Kinovo - $(basename "$project")" "${with_file[@]}"
