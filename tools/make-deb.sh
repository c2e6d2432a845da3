#!/bin/sh
# Builds the Debian package vortanex_<version>_<arch>.deb in BUILD from what
# `make install` puts under /usr; the version is the one the compiler shows.
# Usage: tools/make-deb.sh BUILD
set -e
build=${1:-build}
version=$("$build/vortanex" | sed -n 's/^VORTANEX - .* - Version \([0-9][0-9A-Za-z.+~]*\)$/\1/p' || true)
[ -n "$version" ] || { echo "Cannot read the version from $build/vortanex" >&2; exit 1; }
arch=$(dpkg --print-architecture)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# dpkg-shlibdeps looks for a source package around the files it examines.
root=$work/debian/vortanex
# make deb built the programs already.
make --no-print-directory -s -o programs install BUILD="$build" DESTDIR="$root" PREFIX=/usr >/dev/null
gzip -9n "$root"/usr/share/man/man1/*.1

# The libraries the programs link (the C and C++ runtimes and zlib) become the
# dependencies. Its warning that the files are not installed yet is beside the point.
printf 'Source: vortanex\n\nPackage: vortanex\nArchitecture: any\n' >"$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O debian/vortanex/usr/bin/vortanex debian/vortanex/usr/bin/vortanex-tool 2>/dev/null |
          sed -n 's/^shlibs:Depends=//p')
case $depends in *zlib1g*) ;; *) echo "The programs do not link zlib: $depends" >&2; exit 1 ;; esac

mkdir -p "$root/DEBIAN"
cat >"$root/DEBIAN/control" <<END
Package: vortanex
Version: $version
Architecture: $arch
Maintainer: Farrowdale Software <vortanex@farrowdale.invalid>
Installed-Size: $(du -sk "$root/usr" | cut -f1)
Depends: $depends
Section: devel
Priority: optional
Description: action compiler for the ERS-210, ERS-220 and ERS-310 robot dogs
 vortanex reads folders of action files (scripts, binary action records,
 albums, motions, LED patterns and sounds) and a reference package, and
 writes the archives, the index and the action lists the robot loads from
 its memory card. vortanex-tool shows those files record by record and
 converts or edits single motion and LED files.
END
package="$build/vortanex_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$package" >/dev/null
echo "$package"
