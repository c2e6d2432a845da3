#!/bin/bash
# The fuzz suite stays whole: every target has seed inputs, every seed folder has
# its target, and every target defines the fuzzer's entry point.
fuzz="$3/../fuzz"
status=0
found=0
for source in "$fuzz"/*_fuzz.cpp; do
  [ -e "$source" ] || continue
  found=$((found + 1))
  name=$(basename "$source" _fuzz.cpp)
  if [ -z "$(ls -A "$fuzz/corpus/$name" 2>/dev/null)" ]; then
    echo "FAIL: $name has no seed inputs in fuzz/corpus/$name"; status=1
  fi
  grep -q 'LLVMFuzzerTestOneInput' "$source" || { echo "FAIL: $name defines no LLVMFuzzerTestOneInput"; status=1; }
done
[ $found -gt 0 ] || { echo "FAIL: no fuzz targets in $fuzz"; status=1; }
for folder in "$fuzz"/corpus/*/; do
  name=$(basename "$folder")
  [ -f "$fuzz/${name}_fuzz.cpp" ] || { echo "FAIL: fuzz/corpus/$name belongs to no target"; status=1; }
done
exit $status
