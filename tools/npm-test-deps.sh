#!/bin/sh
# Installs the node packages of the editor tests exactly as tests/editor/package-lock.json
# pins them (npm ci), again only after the lock file changed.
dir=${1:-tests/editor}
cmp -s "$dir/package-lock.json" "$dir/node_modules/.installed-lock.json" && exit 0
command -v npm >/dev/null 2>&1 || { echo "npm is missing: run make deps" >&2; exit 1; }
(cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund) || exit 1
cp "$dir/package-lock.json" "$dir/node_modules/.installed-lock.json"
