#!/usr/bin/env bash
# docs_links_test.sh DOCS: every page of the user guide is reached from the index, and
# every local link and picture of every page names a file that exists.
set -euo pipefail
docs=$1
status=0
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
