#!/bin/sh
# Checks the packages a part of the work needs; on Debian or Ubuntu, run as root,
# installs the missing ones (make included), else names them and stops.
#   sh tools/ensure-deps.sh demo   building the compiler and the tool (./demo)
#   sh tools/ensure-deps.sh test   that, and everything the tests, the sanitizer and
#                                  fuzz builds, the Windows and install checks use (./test)
part=${1:-test}
case $part in
  demo|test) ;;
  *) echo "Usage: sh tools/ensure-deps.sh [demo|test]" >&2; exit 2 ;;
esac
missing=""
need() { missing="$missing $1"; }

# A header counts as there when the compiler finds it, wherever it is installed.
has_header() {
  [ -f "/usr/include/$1" ] && return 0
  if command -v g++ >/dev/null 2>&1; then
    printf '#include <%s>\n' "$1" | g++ -x c++ -fsyntax-only - >/dev/null 2>&1
  else
    return 1
  fi
}

# --- demo: what building the two programs needs, with the libraries they link.
command -v cmake >/dev/null 2>&1 || need cmake
command -v g++ >/dev/null 2>&1 || need g++
command -v make >/dev/null 2>&1 || need make
has_header zlib.h || need zlib1g-dev
has_header nlohmann/json.hpp || need nlohmann-json3-dev
has_header xxhash.h || need libxxhash-dev

if [ "$part" = test ]; then
  # --- test: packages only the tests and the checks of ./test use. A new one is a
  # line here; set-up steps that need the packages go under "After installing".
  command -v clang++ >/dev/null 2>&1 || need clang
  has_header gtest/gtest.h || need libgtest-dev
  has_header benchmark/benchmark.h || need libbenchmark-dev

  # The fuzz targets link clang's libFuzzer runtime, a package of its own on Debian.
  has_fuzzer_runtime() {
    command -v clang++ >/dev/null 2>&1 || return 1
    dir=$(mktemp -d) || return 1
    printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
      'extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }' >"$dir/t.cpp"
    clang++ -fsanitize=fuzzer "$dir/t.cpp" -o "$dir/t" >/dev/null 2>&1
    result=$?
    rm -rf "$dir"
    return $result
  }
  has_fuzzer_runtime || need libclang-rt-dev

  # Tests that make MIDI files use the system Python with mido.
  /usr/bin/python3 -c 'import mido' >/dev/null 2>&1 || need python3-mido

  # The Windows programs: MinGW-w64 with its zlib, GoogleTest's sources for the test
  # program, and Wine to run both.
  command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || need g++-mingw-w64-x86-64
  [ -f /usr/x86_64-w64-mingw32/include/zlib.h ] || need libz-mingw-w64-dev
  [ -f /usr/src/googletest/CMakeLists.txt ] || need googletest
  [ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null 2>&1 || need wine64

  # make install, make deb and their test: manual pages and the package's dependencies.
  command -v groff >/dev/null 2>&1 || need groff-base
  command -v man >/dev/null 2>&1 || need man-db
  command -v dpkg-shlibdeps >/dev/null 2>&1 || need dpkg-dev

  # The editor tests: Neovim's LSP client, and node with npm for the grammar's tokeniser.
  command -v nvim >/dev/null 2>&1 || need neovim
  command -v node >/dev/null 2>&1 || need nodejs
  command -v npm >/dev/null 2>&1 || need npm

  # Tests render plots and build reports in a headless browser; its text needs a font.
  command -v chromium >/dev/null 2>&1 || need chromium
  [ -f /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ] || need fonts-dejavu-core
fi

# After installing: set-up steps of the test part that need its packages.
after_install() {
  [ "$part" = test ] || return 0
  return 0
}

[ -z "$missing" ] && { after_install; exit $?; }

if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1 && [ -f /etc/debian_version ]; then
  echo "Installing missing packages:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q || { echo "apt-get update failed" >&2; exit 1; }
  # Where clang's own packages carry the libFuzzer runtime there is no such package.
  install=""
  for package in $missing; do
    if [ "$package" = libclang-rt-dev ] && ! apt-cache show "$package" >/dev/null 2>&1; then
      [ -n "$(echo "$missing" | grep -w clang)" ] || install="$install clang"
      continue
    fi
    install="$install $package"
  done
  apt-get install -y -q --no-install-recommends $install && { after_install; exit $?; }
  echo "Installing the packages failed:$install" >&2
  exit 1
fi
echo "Missing packages:$missing" >&2
echo "Install them (on Debian or Ubuntu: apt-get install --no-install-recommends$missing)" >&2
echo "and run the command again." >&2
exit 1
