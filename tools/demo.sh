#!/bin/sh
# Runs the compiler on the bundled example actions and reference package.
program=${1:-build/vortanex}
if [ ! -d examples/actions ] || [ ! -e examples/KORBAS ]; then
  echo "make demo is not available yet: the build pipeline and the bundled examples are still to come."
  exit 1
fi
mkdir -p demo-out
exec "$program" 210 -REFDIR examples -OUTDIR demo-out -NOBACKUP examples/actions
