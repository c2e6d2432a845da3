#!/bin/sh
# Runs the Windows test program under Wine, then builds the examples for every model
# with the Windows compiler under Wine and with the Linux one, and compares the files
# and the messages byte for byte. Usage: tools/wine-test.sh WINDOWS_BUILD LINUX_BUILD
set -u
winbuild=${1:-build-windows}
build=${2:-build}
if command -v wine64 >/dev/null 2>&1; then wine=wine64; else wine=/usr/lib/wine/wine64; fi
# A Wine prefix of the build's own, made on first use; no debug chatter.
WINEPREFIX=$(cd "$winbuild" && pwd)/wine
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
[ -d "$WINEPREFIX" ] || "$wine" wineboot -i >/dev/null 2>&1

# Left out under Wine:
# - tests that start the programs or Python through a POSIX shell command line
#   ("cd '...' && '...' 2>&1"), which the Windows command interpreter does not take;
#   the example builds below run vortanex.exe as a process instead;
# - the sweeps over every cut and over random bytes: the readers they drive make no
#   system call, they run twice on Linux already, and under Wine each of their
#   thousands of output captures costs a file of its own (80 s of the run).
shell="ToolMotion.DamagedFilesEndWithAMessage:ToolLed.DumpOfDamagedFilesEndsWithExitCode1"
shell="$shell:ToolLed.ConvertMapsOntoTheTargetAndReadsBack:ToolLed.EditRunsLedStatements"
shell="$shell:ToolIndex.DumpOfBadFilesGivesTheReadersMessage:ToolArchive.PackageFailures"
shell="$shell:ToolEdit.RunsStatementsInOrderAndWritesTheMotion"
shell="$shell:ToolAction.ListsTheElementsOrStopsWhereTheBuildWould"
shell="$shell:BuildPipelineTest.ProgramReportsMissingPackageAndMembers"
shell="$shell:BuildEndToEndTest.ScriptWithMotionLedAndSound:BuildEndToEndTest.MissingRequiredActionsAndForce"
shell="$shell:BuildEndToEndTest.RequiredActionOfAnotherModelIsImportedConverted"
shell="$shell:BuildEndToEndTest.MotionsEmptiedByConversionAreDropped"
shell="$shell:BuildEndToEndTest.ConvertFolderOfTwoRecords"
shell="$shell:BuildLedGroupsTest.*:BuildExamplesTest.FromOfABuiltinSeesTheListAsTheBuildChangedIt"
shell="$shell:ExtractTest.ImportedActionWithWhatNoScriptCanSay:ScriptReference.WorkedExamplesBuild"
shell="$shell:Tool.RedirectedCatHoldsOnlyTheMember:ToolAction.StrictChecksEveryFileAndKeepsMessagesOffTheListing"
shell="$shell:ToolPlot.DrawsEachKindOfFile:ToolPlot.DamagedFilesWriteNothing"
shell="$shell:ToolPreview.DamagedFilesWriteNothing"
shell="$shell:ToolAction.StrictFlagsTheOneTickLedSetWithFileAndLine:ToolAction.DumpLoadsAScriptForAModel"
# - the browser checks: Chromium is a program of the host, started through its shell;
browser="Browser*"
# - file names Windows refuses ('"' and '<' among them), which the escaping test needs.
names="ToolPlot.HostileNamesComeOutEscaped:ToolPreview.HostileNamesComeOutEscaped"
sweeps="*EveryCut*:*EveryShorter*:*Random*"

failed=0
"$wine" "$winbuild/tests/vortanex_tests.exe" --gtest_brief=1 --gtest_filter="-$shell:$sweeps:$browser:$names" || failed=1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
same=0
runs=0
# Runs one build with each compiler from FOLDER, output into $work/<side>/NAME, and
# compares the files, the messages and the exit codes.
# Usage: compare NAME FOLDER LINUX_PROGRAM WINDOWS_PROGRAM ARGUMENTS...
compare() {
  name=$1 folder=$2 linux=$3 windows=$4
  shift 4
  for side in linux windows; do
    out=$work/$side/$name
    mkdir -p "$out"
    if [ $side = linux ]; then
      (cd "$folder" && "$linux" "$@" -OUTDIR "$out")
    else
      (cd "$folder" && "$wine" "$windows" "$@" -OUTDIR "$out")
    fi >"$out.txt"
    echo "exit code $?" >>"$out.txt"
  done
  runs=$((runs + 1))
  # Both must build, and build the same.
  if grep -qx "exit code 0" "$work/linux/$name.txt" && diff -r "$work/linux/$name" "$work/windows/$name" &&
     diff "$work/linux/$name.txt" "$work/windows/$name.txt"; then
    same=$((same + 1))
  else
    echo "FAILED: the Windows build $name differs from the Linux build"
    failed=1
  fi
}

here=$(pwd)
for model in 210 220 310; do
  compare $model "$here" "$here/$build/vortanex" "$here/$winbuild/vortanex.exe" \
    $model -REFDIR examples examples/actions
done
# Without -REFDIR, KORBAS is found beside the program.
for side in linux windows; do
  mkdir -p "$work/program-$side"
  cp -r examples/KORBAS "$work/program-$side/"
done
cp "$build/vortanex" "$work/program-linux/"
cp "$winbuild/vortanex.exe" "$work/program-windows/"
mkdir -p "$work/elsewhere"
cp -r examples/actions "$work/elsewhere/"
compare beside-program "$work/elsewhere" "$work/program-linux/vortanex" \
  "$work/program-windows/vortanex.exe" 220 actions
echo "Windows example builds: $same passed, $((runs - same)) failed"
exit $failed
