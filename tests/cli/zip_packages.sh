#!/bin/bash
# ZIP packages written by two ZIP tools, with stored, deflated and data-descriptor
# members, read in full through the tool: every member equal to its original.
tool="$2"
fixtures="$3/refpkg/fixtures"
members="ACTION.REQ 210/ERS-210.MWC 210/EMPTY.TXT 210/WALK.UAC 310/MOTION.ODA"
status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for package in infozip infozip_stream pyzipfile pyzipfile_stream originals; do
  path="$fixtures/$package"
  [ -d "$path" ] || path="$path.zip"
  for member in $members; do
    if ! "$tool" cat "$path" "$member" > "$work/out"; then
      echo "FAIL: $package: cat $member failed"; status=1; continue
    fi
    cmp -s "$work/out" "$fixtures/originals/$member" || { echo "FAIL: $package: $member differs"; status=1; }
  done
  # Lookups ignore case and take either separator.
  "$tool" cat "$path" '210\ers-210.mwc' | cmp -s - "$fixtures/originals/210/ERS-210.MWC" ||
    { echo "FAIL: $package: 210\\ers-210.mwc not found"; status=1; }
done

# Every member is listed, the last ones too (they follow data-descriptor members).
for package in infozip_stream pyzipfile_stream; do
  listed=$("$tool" list "$fixtures/$package.zip" '310/*')
  echo "$listed" | grep -qx '310/MOTION.ODA' || { echo "FAIL: $package: list misses 310/MOTION.ODA"; status=1; }
done
[ "$("$tool" list "$fixtures/pyzipfile_stream.zip" | wc -l)" = 5 ] || { echo "FAIL: member count"; status=1; }
[ "$("$tool" list "$fixtures/originals" '210\*.UAC')" = '210\WALK.UAC' ] || { echo "FAIL: folder list"; status=1; }
[ "$("$tool" list "$fixtures/pyzipfile.zip" '210\*.UAC')" = '210/WALK.UAC' ] || { echo "FAIL: zip list"; status=1; }

# A missing member: the package's message and exit code 1.
out=$("$tool" cat "$fixtures/pyzipfile.zip" 210/NONE.UAC)
[ $? = 1 ] && [ "$out" = "ERROR!  File '210/NONE.UAC' not found in '$fixtures/pyzipfile.zip'." ] ||
  { echo "FAIL: missing member: $out"; status=1; }
exit $status
