#!/bin/bash
# The fuzz suite stays whole: every target has seed inputs, every seed folder has
# its target, and every target defines the fuzzer's entry point. Shell built-ins
# and one grep: a process each per target would cost more than the checks.
shopt -s nullglob
fuzz="$3/../fuzz"
status=0
sources=("$fuzz"/*_fuzz.cpp)
[ ${#sources[@]} -gt 0 ] || { echo "FAIL: no fuzz targets in $fuzz"; status=1; }
for source in "${sources[@]}"; do
  name=${source##*/}
  name=${name%_fuzz.cpp}
  seeds=("$fuzz/corpus/$name"/* "$fuzz/corpus/$name"/.[!.]*)
  [ ${#seeds[@]} -gt 0 ] || { echo "FAIL: $name has no seed inputs in fuzz/corpus/$name"; status=1; }
done
if [ ${#sources[@]} -gt 0 ]; then
  for source in $(grep -L 'LLVMFuzzerTestOneInput' "${sources[@]}"); do
    name=${source##*/}
    echo "FAIL: ${name%_fuzz.cpp} defines no LLVMFuzzerTestOneInput"; status=1
  done
fi
for folder in "$fuzz"/corpus/*/; do
  name=${folder%/}
  name=${name##*/}
  [ -f "$fuzz/${name}_fuzz.cpp" ] || { echo "FAIL: fuzz/corpus/$name belongs to no target"; status=1; }
done
exit $status
