#!/bin/sh
# Checks make install, make uninstall and make deb as a user meets them: the installed
# and the packaged compiler build the examples exactly as the build folder's does,
# uninstall leaves nothing of its own behind, and both manual pages render without
# a warning. Usage: tools/install-test.sh BUILD
set -u
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
check() {
  what=$1
  shift
  if "$@" >"$work/log" 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $what"
    sed 's/^/  /' "$work/log"
  fi
}

# Builds the examples for every model with PROGRAM into DIR, messages included.
build_examples() {
  for model in 210 220 310; do
    mkdir -p "$2/$model"
    "$1" $model -REFDIR examples -OUTDIR "$2/$model" examples/actions >"$2/$model.txt" || return 1
  done
}
build_examples "$build/vortanex" "$work/expected"
same_builds() { build_examples "$1" "$work/$2" && diff -r "$work/expected" "$work/$2"; }
files_under() { (cd "$1" && find . -type f | sort | tr '\n' ' '); }
same_text() { [ "$1" = "$2" ] || { echo "got:      $1"; echo "expected: $2"; return 1; }; }

dest=$work/dest
mkdir -p "$dest/usr/local/bin"
echo keep >"$dest/usr/local/bin/other"
# make test-install built the programs; the make calls below take them as they are
# (-o programs) instead of configuring and checking the build again each time.
make --no-print-directory -s -o programs install BUILD="$build" DESTDIR="$dest" >/dev/null
check "make install puts both programs and both manual pages under PREFIX" same_text \
  "$(files_under "$dest")" "./usr/local/bin/other ./usr/local/bin/vortanex ./usr/local/bin/vortanex-tool \
./usr/local/share/man/man1/vortanex-tool.1 ./usr/local/share/man/man1/vortanex.1 "
check "the installed compiler builds the examples as the built one does" \
  same_builds "$dest/usr/local/bin/vortanex" installed
make --no-print-directory -s uninstall DESTDIR="$dest" >/dev/null
check "make uninstall removes what was installed and nothing else" same_text \
  "$(files_under "$dest")" "./usr/local/bin/other "

package=$(make --no-print-directory -s -o programs deb BUILD="$build" | tail -n 1)
root=$work/root
check "the package unpacks" dpkg -x "$package" "$root"
check "the package holds the programs and the compressed manual pages under /usr" same_text \
  "$(files_under "$root")" "./usr/bin/vortanex ./usr/bin/vortanex-tool \
./usr/share/man/man1/vortanex-tool.1.gz ./usr/share/man/man1/vortanex.1.gz "
check "the package depends on zlib" sh -c "dpkg-deb -f '$package' Depends | grep -q zlib1g"
check "the packaged compiler builds the examples as the built one does" \
  same_builds "$root/usr/bin/vortanex" packaged
check "the packaged tool reads the build" sh -c \
  "'$root/usr/bin/vortanex-tool' dump '$work/packaged/210/ERS-210.MWC' | grep -q ."

for page in vortanex vortanex-tool; do
  file=$root/usr/share/man/man1/$page.1.gz
  check "man -l renders $page.1 with its sections" sh -c \
    "MANWIDTH=80 man -l '$file' 2>&1 | tr -s ' ' >'$work/$page.txt' &&
     for s in NAME SYNOPSIS DESCRIPTION OPTIONS FILES 'EXIT STATUS' EXAMPLES; do
       grep -q \"^\$s\" '$work/$page.txt' || { echo \"no \$s\"; exit 1; }; done"
  check "groff -ww finds nothing to warn about in $page.1" sh -c \
    "zcat '$file' | groff -ww -man -Tutf8 -z 2>&1 | grep . && exit 1 || exit 0"
done
# Every command the tool offers has its entry in the manual page.
for command in $("$build/vortanex-tool" help | sed -n 's/^  \([a-z][a-z-]*\).*/\1/p'); do
  check "vortanex-tool.1 describes the command $command" grep -q "^\.B[IR] \"\?$command\b" man/vortanex-tool.1
done

echo "install: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
