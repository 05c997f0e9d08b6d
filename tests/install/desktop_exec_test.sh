#!/usr/bin/env bash
# desktop_exec_test.sh EXEC PROJECT
# Starts the desktop entry's Exec line as a menu does (no file: %f drops out) and as a
# file manager does (%f is PROJECT), under xvfb-run when there is no display, and checks
# the main window each time: "Kinovo" alone, then "Kinovo - NAME.qvp".
set -euo pipefail
exec_line=$1 project=$2

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s '-screen 0 1280x1024x24' "$0" "$@"
fi

# The title of the program's main window once it is shown, or nothing after 20 s.
main_window_title() {
  local pid=$1
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || return 1
    local title
    title=$(xwininfo -root -tree 2>/dev/null | sed -n 's/^ *0x[0-9a-f]* "\(.*\)": ("kinovo" "Kinovo").*/\1/p' | head -n 1)
    if [ -n "$title" ]; then
      echo "$title"
      return 0
    fi
    sleep 0.2
  done
  return 1
}

check() {
  local expected=$1; shift
  "$@" >/dev/null 2>&1 &
  local pid=$! title status=0
  title=$(main_window_title "$pid") || status=$?
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ $status -ne 0 ]; then
    echo "FAILED: '$*' showed no main window" >&2
    return 1
  fi
  if [ "$title" != "$expected" ]; then
    echo "FAILED: '$*' shows \"$title\", expected \"$expected\"" >&2
    return 1
  fi
  echo "'$*': \"$title\""
}

# The arguments of the Exec line as the desktop entry specification expands them: %f is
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
