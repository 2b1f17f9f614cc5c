#!/usr/bin/env bash
# Fuzzes the scalar expression engine's parser and evaluator with libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer for the given number of seconds.
# Usage: scripts/fuzz-expression.sh SECONDS [BUILD_DIR]   (default: build)
#        scripts/fuzz-expression.sh --build-only [BUILD_DIR]   (what the normal build runs)
#
# Compiles tests/base/expression/fuzz/fuzzScalarEngine.cpp with the engine and the warning helper
# with clang++ into BUILD_DIR/fuzz-expression (again only when a source changed), adds the seed
# texts of tests/base/expression/fuzz/seeds to the corpus kept there between runs, and fuzzes with
# the keyword dictionary.  The engine's messages go to standard output, which the run closes.  A
# finding is saved as BUILD_DIR/fuzz-expression/crash-* (or leak-*, timeout-*, oom-*) and the
# script exits 1.
set -euo pipefail

seconds=${1:?usage: scripts/fuzz-expression.sh SECONDS|--build-only [BUILD_DIR]}
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${2:-$here/build}" && cd "${2:-$here/build}" && pwd)
work=$build/fuzz-expression
fuzz=$here/tests/base/expression/fuzz
target=$work/fuzzScalarEngine
mkdir -p "$work/corpus"

sources=("$fuzz/fuzzScalarEngine.cpp"
         "$here/src/base/expression/LineSthScalarEngineVz.cpp"
         "$here/src/base/support/Warning.cpp")
inputs=("${sources[@]}" "$here/src/base/expression/LineSthScalarEngineVz.h" "$here/src/base/support/Warning.h")
stale=0
[ -x "$target" ] || stale=1
for f in "${inputs[@]}"; do
  [ "$f" -nt "$target" ] && stale=1
done
if [ "$stale" = 1 ]; then
  flags=(-std=c++17 -g -O1 -Wall -Wextra -I"$here/src" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  clang++ "${flags[@]}" "${sources[@]}" -o "$target.new"
  mv "$target.new" "$target"
fi

if [ "$seconds" = --build-only ]; then
  touch "$target" # up to date for the build tool too
  exit 0
fi

cp "$fuzz"/seeds/* "$work/corpus/"

cd "$work"
exec "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -close_fd_mask=1 -error_exitcode=1 -timeout_exitcode=1 -dict="$fuzz/expression.dict" \
  -artifact_prefix="$work/" corpus
