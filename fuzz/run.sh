#!/usr/bin/env bash
# Runs every fuzz target for a set time and prints one line of figures per
# target. The working corpus grows in the build folder, seeded from
# fuzz/corpus/<target>; crashes land in <build>/fuzz-artifacts/.
#
# usage: fuzz/run.sh BUILD_DIR [SECONDS_PER_TARGET] [TARGET...]
set -u
build=$(realpath "${1:?build folder of a -DKEL_FUZZ=ON build}")
seconds=${2:-60}
shift 2 2>/dev/null || shift $#
src=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
((${#targets[@]})) || targets=(save_record score_record cipher save_load script)

export SDL_AUDIODRIVER=dummy
# fontconfig and D-Bus keep process-wide state they never free.
export LSAN_OPTIONS="suppressions=$src/../tools/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

mkdir -p "$build/fuzz-corpus" "$build/fuzz-artifacts" "$build/fuzz-logs" "$build/fuzz-tmp"
# Each target's scratch folder goes here: a run that ends in a crash, or a
# -fork job, leaves it behind.
export TMPDIR=$build/fuzz-tmp
status=0
for t in "${targets[@]}"; do
  bin=$build/fuzz/kel-fuzz-$t
  [[ -x $bin ]] || { echo "$t: $bin is not built" >&2; status=1; continue; }
  corpus=$build/fuzz-corpus/$t
  log=$build/fuzz-logs/$t.log
  mkdir -p "$corpus"
  # save_load keeps one game for all inputs, so an input may end with more
  # blocks held than it began with (the game's message list, its caches);
  # libFuzzer would take each for a leak to look for. Leaks are still
  # looked for when the run ends.
  extra=()
  [[ $t == save_load ]] && extra=(-detect_leaks=0)
  # Absolute paths: the script target works in a folder of its own.
  "$bin" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 "${extra[@]}" \
    -artifact_prefix="$build/fuzz-artifacts/$t-" "$corpus" "$src/corpus/$t" >"$log" 2>&1
  rc=$?
  execs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
  rate=$(awk '/stat::average_exec_per_sec/ {print $2}' "$log")
  units=$(find "$corpus" -type f | wc -l)
  crashes=$(find "$build/fuzz-artifacts" -name "$t-*" -type f | wc -l)
  printf '%-13s %3ss  execs=%-9s exec/s=%-7s corpus=%-5s artifacts=%s rc=%s\n' \
    "$t" "$seconds" "${execs:-?}" "${rate:-?}" "$units" "$crashes" "$rc"
  ((rc == 0)) || { status=1; grep -m5 -E 'ERROR|check failed|SUMMARY' "$log" >&2; }
done
exit $status
