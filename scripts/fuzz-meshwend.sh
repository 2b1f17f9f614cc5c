#!/usr/bin/env bash
# Fuzzes the converter's reader, half-edge model, strip builder and writer with libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer for the given number of seconds.
# Usage: scripts/fuzz-meshwend.sh SECONDS [BUILD_DIR]   (default: build)
#        scripts/fuzz-meshwend.sh --build-only [BUILD_DIR]   (what the normal build runs)
#
# Compiles tools/Meshwend/fuzz/fuzzMeshwend.cpp and the converter's sources (all but main.cpp) with
# clang++ into BUILD_DIR/fuzz-meshwend (again only when a source changed), adds the small hand-made
# files of tools/Meshwend/fuzz/seeds to the corpus kept there between runs, and fuzzes with the
# chunk-id dictionary.  A finding is saved as BUILD_DIR/fuzz-meshwend/crash-* (or leak-*,
# timeout-*, oom-*) and the script exits 1.
set -euo pipefail

seconds=${1:?usage: scripts/fuzz-meshwend.sh SECONDS|--build-only [BUILD_DIR]}
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${2:-$here/build}" && cd "${2:-$here/build}" && pwd)
work=$build/fuzz-meshwend
src=$here/tools/Meshwend
target=$work/fuzzMeshwend
mkdir -p "$work/corpus"

sources=("$src/fuzz/fuzzMeshwend.cpp")
for f in "$src"/*.cpp; do
  [ "$(basename "$f")" = main.cpp ] || sources+=("$f")
done
if [ ! -x "$target" ] || [ -n "$(find "$src" \( -name '*.cpp' -o -name '*.h' \) -newer "$target" -print -quit)" ]; then
  flags=(-std=c++17 -g -O1 -Wall -Wextra -I"$src" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  clang++ "${flags[@]}" "${sources[@]}" -o "$target.new"
  mv "$target.new" "$target"
fi

if [ "$seconds" = --build-only ]; then
  touch "$target" # up to date for the build tool too
  exit 0
fi

cp "$src"/fuzz/seeds/*.3ds "$work/corpus/"

cd "$work"
exec "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -error_exitcode=1 -timeout_exitcode=1 -dict="$src/fuzz/meshwend.dict" -artifact_prefix="$work/" corpus
