#!/bin/sh
# Checks the build's packages; on Debian or Ubuntu, run as root, installs the missing ones.
missing=""
command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
command -v g++ >/dev/null 2>&1 || missing="$missing g++"
command -v make >/dev/null 2>&1 || missing="$missing make"

# A header counts as there when the compiler finds it, wherever it is installed.
has_header() {
  [ -f "/usr/include/$1" ] && return 0
  if command -v g++ >/dev/null 2>&1; then
    printf '#include <%s>\n' "$1" | g++ -x c++ -fsyntax-only - >/dev/null 2>&1
  else
    return 1
  fi
}
has_header gtest/gtest.h || missing="$missing libgtest-dev"
has_header zlib.h || missing="$missing zlib1g-dev"
[ -z "$missing" ] && exit 0

if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1 && [ -f /etc/debian_version ]; then
  echo "Installing missing packages:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q && apt-get install -y -q $missing && exit 0
  echo "Installing the packages failed:$missing" >&2
  exit 1
fi
echo "Missing packages:$missing" >&2
echo "Install them (on Debian or Ubuntu: apt-get install$missing) and run make again." >&2
exit 1
