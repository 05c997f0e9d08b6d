#!/usr/bin/env bash
# docs_links_test.sh DOCS [KINOVO_RUN]: every page of the user guide is reached from the
# index, every local link and picture of every page names a file that exists, and (given
# the program) every option that kinovo-run --help lists has its row in kinovo-run.html.
set -euo pipefail
docs=$1 program=${2:-}
status=0
if [ -n "$program" ]; then
  for option in $("$program" --help | grep -oE '^  (-[a-z], )?--[a-z0-9-]+' | grep -oE -- '--[a-z0-9-]+' | sort -u); do
    if ! grep -q -- "<code>$option" "$docs/kinovo-run.html"; then
      echo "FAILED: kinovo-run.html does not describe $option"
      status=1
    fi
  done
fi
for page in "$docs"/*.html; do
  name=$(basename "$page")
  if [ "$name" != index.html ] && ! grep -q "href=\"$name\"" "$docs/index.html"; then
    echo "FAILED: $name is not listed in index.html"
    status=1
  fi
  while IFS= read -r target; do
    target=${target%%#*}
    [ -z "$target" ] && continue
    case $target in http:*|https:*|mailto:*) continue ;; esac
    if [ ! -e "$docs/$target" ]; then
      echo "FAILED: $name links to $target, which does not exist"
      status=1
    fi
  done < <(grep -o -E '(href|src)="[^"]*"' "$page" | sed -E 's/^(href|src)="(.*)"$/\2/')
done
exit $status
