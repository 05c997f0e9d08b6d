#!/usr/bin/env bash
# package_test.sh BUILD
# Makes the Debian packages of BUILD with CPack in a scratch folder and checks them with
# lintian: no error; what each package holds and declares.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

fail() { echo "FAILED: $*" >&2; exit 1; }

command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps installs it)"
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log" >&2; fail "cpack -G DEB"; }

program=$(ls "$out"/kinovo_*.deb) || fail "no kinovo package"
dev=$(ls "$out"/kinovo-dev_*.deb) || fail "no kinovo-dev package"
ls "$out"/kinovo-dbgsym_*.ddeb >/dev/null || fail "no kinovo-dbgsym package with the symbols"

field() { dpkg-deb -f "$1" "$2"; }
[ "$(field "$dev" Architecture)" = all ] || fail "kinovo-dev is not architecture-independent"
# Listings read whole: grep -q ending a pipe early would fail it (pipefail).
dev_files=$(dpkg-deb -c "$dev")
program_files=$(dpkg-deb -c "$program")
grep -q './usr/include/kinovo_model.h$' <<<"$dev_files" || fail "kinovo-dev lacks the header"
grep -q 'kinovo_model.h' <<<"$program_files" && fail "the header is in kinovo, not only in kinovo-dev"
depends=$(field "$program" Depends)
for unwanted in libgl1-mesa-dri desktop-file-utils shared-mime-info; do
  grep -qw -- "$unwanted" <<<"$depends" && fail "kinovo depends on $unwanted: $depends"
done
grep -q 'gcc' <<<"$(field "$program" Recommends)" || fail "kinovo does not recommend a C compiler"

# lintian: errors fail; warnings are shown.
report=$(lintian --no-tag-display-limit "$program" "$dev" 2>&1 | grep -v 'running with root privileges' || true)
[ -n "$report" ] && echo "$report"
grep -q '^E:' <<<"$report" && fail "lintian reports errors"
echo "kinovo and kinovo-dev built; lintian reports no error"
