#!/bin/bash
# The bundled examples: the committed files are exactly what the generator writes,
# and the demo builds them for every model with the numbering and lists worked
# out by hand.
program="$1"
tool="$2"
source="$3/.."
generator="$(dirname "$program")/vortanex-examples"
status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; status=1; }

"$generator" "$work/generated" || fail "the generator ended with $?"
diff -r "$work/generated" "$source/examples" > "$work/diff" ||
  { fail "examples/ differs from the generator's output (make examples)"; head -20 "$work/diff"; }

# The demo in a copy of the project's examples, so the source tree stays clean.
mkdir -p "$work/demo/tools"
cp -r "$source/examples" "$work/demo/"
cp "$source/tools/demo.sh" "$work/demo/tools/"
(cd "$work/demo" && sh tools/demo.sh "$program" "$tool") > "$work/demo.log" 2>&1 ||
  { fail "the demo ended with $?"; tail -20 "$work/demo.log"; }
[ "$(grep -c '^Done!$' "$work/demo.log")" = 3 ] || fail "not every build said Done!"

# Convert requests load first, then the album folder in sorted order without
# SPARE.ACT, which no album names; the counters start at 24001 and 29001.
user=$'Nod\t24001\t0\tNod\r\nTailWag\t24002\t0\tTailWag\r\nDance\t24003\t0\tDance\r\nSitDown\t24004\t0\tSitDown\r\nWave\t24005\t0\tWave\r'
# Built-in actions keep their numbers; the system action comes next, then the
# required action the model lacks, imported from the first model listing it.
ext210=$'Stand\t\t101\t0\tStand\r\nBark\t\t102\t0\tBark\r\nSysHello\t29001\t0\tSysHello\r\nStretch\t\t29002\t0\tStretch\r'
ext220=$'Stand\t\t101\t0\tStand\r\nStretch\t\t103\t0\tStretch\r\nSysHello\t29001\t0\tSysHello\r\nBark\t\t29002\t0\tBark\r\nYip\t\t29002\t0\tYip\r'
for model in 210 220 310; do
  dir="$work/demo/demo-out/$model"
  for file in MOTION.ODA LED.ODA AUDIO.ODA ERS-$model.MWC ERS-$model.CSV ACTION.CFG ACTION.EXT R-CODE.R; do
    [ -s "$dir/$file" ] || fail "$model: $file missing or empty"
  done
  [ "$(cat "$dir/ACTION.CFG")" = "$user" ] || fail "$model: ACTION.CFG"
  expected=$ext210
  [ $model = 220 ] && expected=$ext220
  [ "$(cat "$dir/ACTION.EXT")" = "$expected" ] || fail "$model: ACTION.EXT"
  # Five user actions, two built-in ones, the system action and the import, as
  # the demo's table counts them from the tool's dump.
  grep -Eq "^  ERS-$model\.MWC +[0-9]+  9 actions, [0-9]+ entries$" "$work/demo.log" ||
    fail "$model: not 9 actions in the index"
  # Each build's report page, and where it went.
  grep -q "<title>ERS-$model build report</title>" "$dir/report.html" || fail "$model: no report page"
  grep -q "to 'demo-out/$model/report.html' (" "$work/demo.log" || fail "$model: the demo did not say where the report is"
done
grep -q "ERS-220 (demo-out/220)" "$work/demo.log" || fail "no table for the ERS-220"
exit $status
