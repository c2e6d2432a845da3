#!/bin/sh
# Opens a copy of the example WAVE.UAC with a planted error in headless Neovim,
# set up as the README says, whose own LSP client runs vortanex-tool lsp
# (tests/editor/nvim_init.lua checks).
# Usage: nvim_test.sh TOOL SOURCE_DIR
set -eu
tool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$source/examples/actions" "$source/examples/KORBAS" "$work/"
# The line that sets the neck; a misspelt option makes it an error there.
line=$(grep -n -- '^MTN_SET.*-neck' "$work/actions/WAVE.UAC" | head -n 1 | cut -d: -f1)
[ -n "$line" ]
sed -i "${line}s/-neck/-nek/" "$work/actions/WAVE.UAC"
grep -q -- '-nek' "$work/actions/WAVE.UAC"
# The README's Lua block, the tool on the PATH as it would be installed.
sed -n '/^Neovim (0.7 or later/,/^```$/p' "$source/README.md" | sed '1,/^```lua$/d;/^```$/d' >"$work/setup.lua"
grep -q 'vortanex-tool' "$work/setup.lua"
PATH="$(dirname "$tool"):$PATH"
export PATH VORTANEX_SETUP="$work/setup.lua" VORTANEX_TOOL="$tool" EDITOR_TEST_LINE=$line EDITOR_TEST_MESSAGE="Unknown option '-nek'"
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
cd "$work/actions"
timeout 60 nvim --headless -n -i NONE -u "$source/tests/editor/nvim_init.lua" WAVE.UAC
