#!/bin/bash
# vortanex-tool lsp as an editor starts it: framed messages on standard input, and on
# standard output nothing but framed replies, even for a script whose MTN_DUMP prints a
# listing while it is checked. Exit code 0 after shutdown and exit.
# Usage: lsp_stdio.sh VORTANEX TOOL SOURCE_DIR
set -eu
tool=$2
frame() { printf 'Content-Length: %d\r\n\r\n%s' "$(printf '%s' "$1" | wc -c)" "$1"; }
script='ACTION A\nMOTION NEW\nMTN_SERVOADD -all\nMTN_SET 0 -neck 5\nMTN_DUMP\nMTN_SET 0 -nek 5\n'
out=$(mktemp)
trap 'rm -f "$out"' EXIT
{
  frame '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{}}'
  frame '{"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///tmp/DUMP.UAC","version":1,"text":"'"$script"'"}}}'
  frame '{"jsonrpc":"2.0","id":2,"method":"shutdown"}'
  frame '{"jsonrpc":"2.0","method":"exit"}'
} | "$tool" lsp >"$out"
/usr/bin/python3 - "$out" <<'PY'
import json, sys
data = open(sys.argv[1], 'rb').read()
messages = []
while data:
    header, sep, rest = data.partition(b'\r\n\r\n')
    assert sep and header.startswith(b'Content-Length: '), data[:60]
    length = int(header[len(b'Content-Length: '):])
    messages.append(json.loads(rest[:length]))
    data = rest[length:]
assert [m.get('id') for m in messages] == [1, None, 2], messages
errors = [d for d in messages[1]['params']['diagnostics'] if d['severity'] == 1]
assert errors and errors[0]['message'] == "Unknown option '-nek'" and errors[0]['range']['start']['line'] == 5, errors
print('lsp over standard input and output: 3 framed messages, the error on line 6')
PY
