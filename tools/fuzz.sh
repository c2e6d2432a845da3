#!/bin/sh
# Runs every fuzz target of a fuzz build: first over its committed corpus, then for
# SECONDS more seconds of new inputs. New inputs go to a scratch folder, so the
# committed corpus changes only by hand. A crash ends that target's run and, after
# the others, the script with exit code 1; its input is kept as fuzz-out/crash-<name>-*.
# Usage: tools/fuzz.sh BUILD_DIR SECONDS
set -u
build=$1
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/fuzz-out
mkdir -p "$out"
passed=0
failed=0
for target in $(cat "$build/fuzz-targets.txt"); do
  name=${target%_fuzz}
  corpus=$root/fuzz/corpus/$name
  scratch=$out/corpus-$name
  mkdir -p "$scratch"
  dict=""
  [ -f "$root/fuzz/dict/$name.dict" ] && dict="-dict=$root/fuzz/dict/$name.dict"
  log=$out/$name.log
  echo "== $target: corpus $(ls "$corpus" 2>/dev/null | wc -l) inputs, then $seconds s"
  # The fatal path leaves, by design, what the program would free by exiting.
  if ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/$target" -max_total_time="$seconds" \
       -print_final_stats=1 -artifact_prefix="$out/crash-$name-" $dict \
       "$scratch" "$corpus" >"$log" 2>&1 &&
     # libFuzzer says INITED once every input of the corpora has run.
     grep -q 'INITED' "$log"; then
    grep -E '^stat::number_of_executed_units' "$log" | sed 's/^stat::number_of_executed_units: */   executions: /'
    passed=$((passed + 1))
  else
    echo "   FAILED, see $log"
    tail -n 30 "$log"
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
