#!/bin/sh
# The README's terminal picture of the language server in Neovim: the example
# WAVE.UAC with a misspelt option (its diagnostic shown) and completion after a new
# "MTN_SET 10 -", set up by the README's Lua block, captured from tmux as text.
# Usage: editor-screenshot.sh TOOL OUT.txt
set -eu
tool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
out=$2
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
session="vortanex-shot-$$"
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$source/examples/actions" "$source/examples/KORBAS" "$work/"
sed -i 's/-neck/-nek/' "$work/actions/WAVE.UAC"
sed -n '/^Neovim (0.7 or later/,/^```$/p' "$source/README.md" | sed '1,/^```lua$/d;/^```$/d' >"$work/init.lua"
cd "$work/actions"
PATH="$(dirname "$tool"):$PATH" HOME="$work" XDG_STATE_HOME="$work/state" XDG_DATA_HOME="$work/data" \
  tmux new-session -d -s "$session" -x 100 -y 18 "nvim -n -i NONE -u '$work/init.lua' -c 'set completeopt=menu pumheight=6' -c 'lua vim.diagnostic.config({update_in_insert = true})' WAVE.UAC"
sleep 3
tmux send-keys -t "$session" G o 'MTN_SET 10 -'
sleep 1
tmux send-keys -t "$session" C-x C-o
sleep 2
tmux capture-pane -t "$session" -p >"$out"
