#!/usr/bin/env bash
# install_test.sh BUILD BINDIR DATADIR INCLUDEDIR MANDIR WITH_GUI
# Installs BUILD into a scratch prefix, checks the files, validates the desktop entry and
# the MIME type, and runs the installed kinovo-run on the installed pendulum example.
set -euo pipefail
build=$1 bindir=$2 datadir=$3 includedir=$4 mandir=$5 with_gui=$6
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

fail() { echo "FAILED: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

expect=(
  "$bindir/kinovo-run"
  "$includedir/kinovo_model.h"
  "$datadir/applications/kinovo.desktop"
  "$datadir/mime/packages/kinovo.xml"
  "$datadir/icons/hicolor/scalable/apps/kinovo.svg"
  "$mandir/man1/kinovo.1"
  "$mandir/man1/kinovo-run.1"
  "$datadir/kinovo/examples/pendulum/pendulum.qvp"
  "$datadir/kinovo/examples/pendulum/pendulum.dyn"
  "$datadir/kinovo/examples/pendulum/pendulum.geo"
  "$datadir/kinovo/examples/double_pendulum/double_pendulum.qvp"
  "$datadir/kinovo/examples/double_pendulum/double_pendulum.dyn"
  "$datadir/kinovo/examples/double_pendulum/double_pendulum.geo"
  "$datadir/kinovo/examples/bouncing_ball/bouncing_ball.so"
  "$datadir/kinovo/examples/bouncing_ball/bouncing_ball.c"
  "$datadir/kinovo/doc/index.html"
)
[ "$with_gui" = yes ] && expect+=("$bindir/kinovo")
# kinovo-run finds the modules it loads for --plot, --image and --video in ../lib/kinovo.
for module in kinovo-plot.so kinovo-render-offscreen.so kinovo-video-offscreen.so; do
  [ -e "$build/src/cli/$module" ] && expect+=("lib/kinovo/$module")
done
for f in "${expect[@]}"; do
  [ -e "$prefix/$f" ] || fail "$f was not installed"
done

# A picture alone must not load FFmpeg's libraries: only the video module links them.
picture="$prefix/lib/kinovo/kinovo-render-offscreen.so"
if [ -e "$picture" ] && command -v readelf >/dev/null; then
  readelf -d "$picture" | grep -q 'libav' && fail "the picture module links FFmpeg's libraries"
fi

desktop="$prefix/$datadir/applications/kinovo.desktop"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
fi
grep -qx 'Exec=kinovo --open %f' "$desktop" || fail "the desktop entry does not open files with --open"

mime="$prefix/$datadir/mime/packages/kinovo.xml"
if command -v xmllint >/dev/null; then
  xmllint --noout "$mime" || fail "the MIME type file is not well-formed XML"
fi
grep -q '<glob pattern="\*.qvp"/>' "$mime" || fail "the MIME type has no *.qvp glob"
grep -q 'type="application/x-kinovo-project"' "$mime" || fail "the project MIME type is missing"

if command -v man >/dev/null; then
  for page in kinovo kinovo-run; do
    MANWIDTH=80 man -l "$prefix/$mandir/man1/$page.1" 2>&1 >/dev/null | grep -q . &&
      fail "man reports problems in $page.1"
  done
fi
grep -q '@' "$prefix/$mandir/man1/kinovo-run.1" && fail "kinovo-run.1 kept an unconfigured @VARIABLE@"

# The installed program runs the installed example from a folder of its own.
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
cd "$work"
"$prefix/$bindir/kinovo-run" --quiet --project "$prefix/$datadir/kinovo/examples/pendulum/pendulum.qvp" \
  --csv run.csv || fail "the installed kinovo-run did not run the installed example"
rows=$(($(wc -l < run.csv) - 1))
[ "$rows" -eq 201 ] || fail "the installed example gave $rows rows, expected 201"
"$prefix/$bindir/kinovo-run" --quiet --project "$prefix/$datadir/kinovo/examples/double_pendulum/double_pendulum.qvp" \
  --csv double.csv || fail "the installed kinovo-run did not run the installed double pendulum"
double_rows=$(($(wc -l < double.csv) - 1))
[ "$double_rows" -eq 1001 ] || fail "the installed double pendulum gave $double_rows rows, expected 1001"
if [ -e "$build/src/cli/kinovo-plot.so" ]; then
  env -u DISPLAY "$prefix/$bindir/kinovo-run" --quiet --plot run.png phi,omega \
    "$prefix/$datadir/kinovo/examples/pendulum/pendulum.dyn" || fail "the installed kinovo-run did not plot"
  [ -s run.png ] || fail "the installed kinovo-run wrote no plot"
fi
echo "installed into $prefix: ${#expect[@]} files checked, example ran with $rows rows"
