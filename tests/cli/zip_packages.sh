#!/bin/bash
# ZIP packages through the tool as a user calls it: a member written to standard
# output byte for byte, a listing, and a missing member's message and exit code.
# Every member of every package is read in-process (ToolArchive tests).
tool="$2"
fixtures="$3/refpkg/fixtures"
status=0

# A deflated member behind data-descriptor members, in a lookup that ignores case.
"$tool" cat "$fixtures/infozip_stream.zip" '310\motion.oda' | cmp -s - "$fixtures/originals/310/MOTION.ODA" ||
  { echo "FAIL: 310\\motion.oda differs"; status=1; }
[ "$("$tool" list "$fixtures/pyzipfile.zip" '210\*.UAC')" = '210/WALK.UAC' ] || { echo "FAIL: zip list"; status=1; }

# A missing member: the package's message and exit code 1.
# The message goes to standard error, nothing to standard output.
out=$("$tool" cat "$fixtures/pyzipfile.zip" 210/NONE.UAC 2>&1 >/dev/null)
[ $? = 1 ] && [ "$out" = "ERROR!  File '210/NONE.UAC' not found in '$fixtures/pyzipfile.zip'." ] ||
  { echo "FAIL: missing member: $out"; status=1; }
exit $status
