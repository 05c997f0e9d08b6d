#!/usr/bin/env bash
# install_test.sh BUILD BINDIR DATADIR INCLUDEDIR MANDIR WITH_GUI
# Installs BUILD into a scratch prefix and checks what landed there: the files, the
# manual pages (written for that prefix, kinovo-run's options as --help lists them), the
# desktop entry and MIME types, the files for library authors (pkg-config and CMake), the
# installed kinovo-run on the installed example, and the desktop entry's Exec line
# started with and without a file.
set -euo pipefail
build=$1 bindir=$2 datadir=$3 includedir=$4 mandir=$5 with_gui=$6
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
# Equations compiled by the installed kinovo-run are cached here, not in the user's cache.
export XDG_CACHE_HOME="$work/cache"

fail() { echo "FAILED: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

examples="$prefix/$datadir/kinovo/examples"
expect=(
  "$bindir/kinovo-run"
  "$includedir/kinovo_model.h"
  "$datadir/pkgconfig/kinovo-model.pc"
  "$datadir/cmake/KinovoModel/KinovoModelConfig.cmake"
  "$datadir/applications/kinovo.desktop"
  "$datadir/mime/packages/kinovo.xml"
  "$datadir/icons/hicolor/scalable/apps/kinovo.svg"
  "$datadir/doc/kinovo/copyright"
  "$mandir/man1/kinovo.1.gz"
  "$mandir/man1/kinovo-run.1.gz"
  "$datadir/kinovo/examples/pendulum/pendulum.qvp"
  "$datadir/kinovo/examples/pendulum/pendulum.dyn"
  "$datadir/kinovo/examples/pendulum/pendulum.geo"
  "$datadir/kinovo/examples/double_pendulum/double_pendulum.qvp"
  "$datadir/kinovo/examples/double_pendulum/double_pendulum.dyn"
  "$datadir/kinovo/examples/double_pendulum/double_pendulum.geo"
  "$datadir/kinovo/examples/bouncing_ball/bouncing_ball.c"
  "lib/kinovo/examples/bouncing_ball/bouncing_ball.so"
  "$datadir/kinovo/doc/index.html"
)
[ "$with_gui" = yes ] && expect+=("$bindir/kinovo")
# kinovo-run finds the modules it loads for --plot, --image and --video in ../lib/kinovo/modules.
for module in kinovo-plot.so kinovo-render-offscreen.so kinovo-video-offscreen.so; do
  [ -e "$build/src/cli/$module" ] && expect+=("lib/kinovo/modules/$module")
done
for f in "${expect[@]}"; do
  [ -e "$prefix/$f" ] || fail "$f was not installed"
done
# Compiled code lives under lib/, never under share/.
while IFS= read -r -d '' f; do
  [[ $(file -b "$f") == ELF* ]] && fail "${f#"$prefix"/} is compiled code under $datadir"
done < <(find "$prefix/$datadir" -type f -print0)

# A picture alone must not load FFmpeg's libraries: only the video module links them.
picture="$prefix/lib/kinovo/modules/kinovo-render-offscreen.so"
if [ -e "$picture" ] && command -v readelf >/dev/null; then
  grep -q 'libav' <<<"$(readelf -d "$picture")" && fail "the picture module links FFmpeg's libraries"
fi

# The manual pages name the prefix they were installed to, and kinovo-run's page lists
# every option that its --help lists.
for page in kinovo kinovo-run; do
  text=$(zcat "$prefix/$mandir/man1/$page.1.gz")
  grep -q '@' <<<"$text" && fail "$page.1 kept an unconfigured @VARIABLE@"
  grep -qF "$prefix/$datadir/kinovo/" <<<"$text" || fail "$page.1 does not name the installed files under $prefix"
  if command -v man >/dev/null; then
    problems=$(MANWIDTH=80 man --warnings -l "$prefix/$mandir/man1/$page.1.gz" 2>&1 >/dev/null || true)
    [ -z "$problems" ] || fail "man reports problems in $page.1: $problems"
  fi
done
# The long names at the start of each entry ("--csv FILE", "-q, --quiet").
help_options=$("$prefix/$bindir/kinovo-run" --help | grep -oE '^  (-[a-z], )?--[a-z0-9-]+' | grep -oE -- '--[a-z0-9-]+' | sort -u)
man_options=$(MANWIDTH=200 man -l "$prefix/$mandir/man1/kinovo-run.1.gz" 2>/dev/null |
              grep -oE '^ {7}(-[a-z], )?--[a-z0-9-]+' | grep -oE -- '--[a-z0-9-]+' | sort -u)
[ -n "$help_options" ] || fail "kinovo-run --help lists no options"
[ "$help_options" = "$man_options" ] ||
  fail "kinovo-run.1 and --help list different options: $(diff <(echo "$help_options") <(echo "$man_options") | grep '^[<>]' | tr '\n' ' ')"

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
if command -v update-mime-database >/dev/null; then
  XDG_DATA_DIRS="$prefix/$datadir" update-mime-database "$prefix/$datadir/mime" 2>&1 | grep . &&
    fail "update-mime-database reports problems"
  grep -q '^application/x-kinovo-project:\*\.qvp$' "$prefix/$datadir/mime/globs" || fail "*.qvp is not a project"
fi

# A model library built by hand with pkg-config, and the CMake package's target.
export PKG_CONFIG_PATH="$prefix/$datadir/pkgconfig"
cflags=$(pkg-config --cflags kinovo-model) || fail "pkg-config does not find kinovo-model"
cflags=${cflags% }
[ "$cflags" = "-I$prefix/$includedir" ] || fail "pkg-config --cflags kinovo-model gives '$cflags'"
cd "$work"
# shellcheck disable=SC2086
cc -shared -fPIC -o ball.so "$examples/bouncing_ball/bouncing_ball.c" $cflags ||
  fail "the installed bouncing ball does not build with pkg-config's flags"
mkdir cmake-user && cat > cmake-user/CMakeLists.txt <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(user LANGUAGES NONE)
find_package(KinovoModel REQUIRED)
get_target_property(dirs KinovoModel::KinovoModel INTERFACE_INCLUDE_DIRECTORIES)
message(STATUS "include=${dirs}")
CMAKE
found=$(cmake -S cmake-user -B cmake-user/build -DCMAKE_PREFIX_PATH="$prefix" 2>&1) ||
  fail "find_package(KinovoModel) failed: $found"
grep -q -- "include=$prefix/$includedir\$" <<<"$found" || fail "KinovoModel::KinovoModel does not point at $prefix/$includedir: $found"

# The installed program runs the installed example from a folder of its own.
"$prefix/$bindir/kinovo-run" --quiet --project "$examples/pendulum/pendulum.qvp" --csv run.csv ||
  fail "the installed kinovo-run did not run the installed example"
rows=$(($(wc -l < run.csv) - 1))
[ "$rows" -eq 201 ] || fail "the installed example gave $rows rows, expected 201"
"$prefix/$bindir/kinovo-run" --quiet --project "$examples/double_pendulum/double_pendulum.qvp" \
  --csv double.csv || fail "the installed kinovo-run did not run the installed double pendulum"
double_rows=$(($(wc -l < double.csv) - 1))
[ "$double_rows" -eq 1001 ] || fail "the installed double pendulum gave $double_rows rows, expected 1001"
"$prefix/$bindir/kinovo-run" --quiet --no-run "$prefix/lib/kinovo/examples/bouncing_ball/bouncing_ball.so" ||
  fail "the installed kinovo-run did not load the installed example library"
if [ -e "$build/src/cli/kinovo-plot.so" ]; then
  env -u DISPLAY "$prefix/$bindir/kinovo-run" --quiet --plot run.png phi,omega "$examples/pendulum/pendulum.dyn" ||
    fail "the installed kinovo-run did not plot"
  [ -s run.png ] || fail "the installed kinovo-run wrote no plot"
fi

if [ "$with_gui" = yes ]; then
  exec_line=$(sed -n 's/^Exec=//p' "$desktop")
  PATH="$prefix/$bindir:$PATH" XDG_CONFIG_HOME="$work/config" \
    "$here/desktop_exec_test.sh" "$exec_line" "$examples/pendulum/pendulum.qvp" || fail "the desktop entry's Exec line"
fi
echo "installed into $prefix: ${#expect[@]} files checked, example ran with $rows rows"
