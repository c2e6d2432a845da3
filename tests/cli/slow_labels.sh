#!/bin/bash
# The slow groups carry their ctest labels, and the README's command between edits
# leaves out exactly them: every Browser suite is labelled browser, and the
# command's selection holds no labelled test and every other one.
build=$(dirname "$1")
readme="$3/../README.md"
status=0
command=$(grep -o "ctest -LE '[a-z|]*'" "$readme" | head -n 1)
[ -n "$command" ] || { echo "FAIL: the README names no ctest -LE command"; exit 1; }
cd "$build" || exit 1
names() { ctest -N "$@" | sed -n 's/^ *Test *#[0-9]*: //p' | sort; }
browser=$(names -L '^browser$')
echo "$browser" | grep -q '^Browser$' || { echo "FAIL: the Browser suite is not labelled browser"; status=1; }
everything=$(names)
labelled=$(names -L '.')
between=$(eval "names ${command#ctest }")
unlabelled=$(comm -23 <(echo "$everything") <(echo "$labelled"))
[ "$between" = "$unlabelled" ] || {
  echo "FAIL: '$command' runs other tests than the unlabelled ones:"
  diff <(echo "$unlabelled") <(echo "$between")
  status=1
}
exit $status
