#!/bin/sh
# Runs the compiler on the bundled examples for each model into demo-out/<model>,
# then shows the files each build wrote with their record counts and writes each
# build's report page.
set -e
program=${1:-build/vortanex}
tool=${2:-build/vortanex-tool}
out=demo-out

for model in 210 220 310; do
  rm -rf "$out/$model"
  mkdir -p "$out/$model"
  echo "=== vortanex $model -REFDIR examples -OUTDIR $out/$model examples/actions"
  "$program" "$model" -REFDIR examples -OUTDIR "$out/$model" examples/actions | tail -n +5
done

# Lines of the tool's dump: one per record, index entry or list line.
count() { "$tool" dump "$1" | grep -c . || true; }

for model in 210 220 310; do
  dir="$out/$model"
  echo
  echo "Files written for the ERS-$model ($dir):"
  printf '  %-13s %7s  %s\n' FILE BYTES CONTENT
  for file in MOTION.ODA LED.ODA AUDIO.ODA "ERS-$model.MWC" "ERS-$model.CSV" ACTION.CFG ACTION.EXT R-CODE.R; do
    bytes=$(wc -c < "$dir/$file")
    case $file in
      *.ODA) what="$(count "$dir/$file") records" ;;
      *.MWC)
        # The dump's first line names the columns.
        dump=$("$tool" dump "$dir/$file" | tail -n +2 || true)
        actions=$(printf '%s\n' "$dump" | cut -f1 | sort -u | grep -c . || true)
        what="$actions actions, $(printf '%s\n' "$dump" | grep -c . || true) entries" ;;
      *.CSV) what="$(grep -c . "$dir/$file") lines" ;;
      ACTION.*) what="$(count "$dir/$file") actions" ;;
      R-CODE.R) what="$(grep -c ':PLAY:ACTION:' "$dir/$file" || true) actions to play" ;;
    esac
    printf '  %-13s %7s  %s\n' "$file" "$bytes" "$what"
  done
  # One page showing the whole build, pictures included.
  "$tool" report --refdir examples -o "$dir/report.html" "$dir"
done
