#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time (30 seconds unless
# XEL_FUZZ_SECONDS says otherwise) on a copy of its seed corpus, all at once. Every saved
# reproducer under fuzz/regressions/<target>/ is replayed first. A crash, a sanitizer report, a
# failed check or a hang fails the script: the target's log is printed with the reproducer as a
# hex dump, and the exit status is 1.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${XEL_FUZZ_SECONDS:-30}
build=${XEL_FUZZ_BUILD:-build/fuzz}
targets=(options upper_case split_path newline detection converters utf8_converters parallel)

if ! command -v clang++ >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq clang </dev/null >/dev/null ||
    { apt-get update -qq </dev/null >/dev/null && apt-get install -y -qq clang </dev/null >/dev/null; }
fi

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DXEL_FUZZ=ON -DXEL_TESTS=OFF -DXEL_WERROR=ON </dev/null >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_targets </dev/null >/dev/null

dictionary_of() {
  case $1 in
    options) echo "-dict=fuzz/options.dict" ;;
    detection | converters | utf8_converters | parallel) echo "-dict=fuzz/kanji.dict" ;;
  esac
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_target() {
  local target=$1 binary="$build/fuzz/${1}_fuzzer" dir="$work/$1"
  mkdir -p "$dir/artifacts"
  cp -r "fuzz/corpus/$target" "$dir/corpus"
  if compgen -G "fuzz/regressions/$target/*" >/dev/null; then
    "$binary" fuzz/regressions/"$target"/* >"$dir/replay.log" 2>&1 || return 1
  fi
  # shellcheck disable=SC2046
  "$binary" $(dictionary_of "$target") -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$dir/artifacts/" "$dir/corpus" >"$dir/fuzz.log" 2>&1
}

pids=()
for target in "${targets[@]}"; do
  run_target "$target" </dev/null &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  dir="$work/$target"
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/fuzz.log" | grep -o '[0-9]*$' || true)
    echo "fuzz $target: ${seconds}s, ${runs:-?} runs, no finding"
    continue
  fi
  failed=1
  echo "fuzz $target: FAILED"
  for log in "$dir/replay.log" "$dir/fuzz.log"; do
    [ -f "$log" ] && tail -n 60 "$log"
  done
  for reproducer in "$dir"/artifacts/*; do
    [ -f "$reproducer" ] || continue
    echo "reproducer $(basename "$reproducer") ($(stat -c %s "$reproducer") bytes):"
    od -A x -t x1z -v "$reproducer"
  done
done
exit "$failed"
