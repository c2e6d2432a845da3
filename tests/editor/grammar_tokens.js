// Tokenises every example script and the fixture with the committed grammar, by the
// library editors use for TextMate grammars, and checks each word's scope against
// what the lexer makes of the line: the first word a keyword, '-' words options,
// numbers, quoted words strings, and from '#' on a comment.
// Usage: node grammar_tokens.js SOURCE_DIR
'use strict';
const fs = require('fs');
const path = require('path');
let vsctm;
let oniguruma;
try {
  vsctm = require('vscode-textmate');
  oniguruma = require('vscode-oniguruma');
} catch (error) {
  console.error('vscode-textmate and vscode-oniguruma are missing: run make editor-deps');
  process.exit(1);
}

const source = process.argv[2];
const grammarPath = path.join(source, 'docs', 'vortanex-uac.tmLanguage.json');
const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm')).buffer;

const kinds = {
  keyword: 'keyword.control.statement.vortanex-uac',
  option: 'variable.parameter.option.vortanex-uac',
  number: 'constant.numeric.vortanex-uac',
  string: 'string.quoted.double.vortanex-uac',
  comment: 'comment.line.number-sign.vortanex-uac',
};

function scriptsUnder(dir) {
  let found = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) found = found.concat(scriptsUnder(full));
    else if (/\.uac$/i.test(entry.name)) found.push(full);
  }
  return found;
}

// The words of a line as the script lexer splits them, each with the kind its
// text calls for ('' for a word of no kind, like a file name), then the comment.
function expectedWords(line) {
  const words = [];
  let at = 0;
  let inQuotes = false;
  let commentAt = -1;
  for (let i = 0; i < line.length; ++i) {
    if (line[i] === '"') inQuotes = !inQuotes;
    if (line[i] === '#' && !inQuotes) { commentAt = i; break; }
  }
  const code = commentAt < 0 ? line : line.slice(0, commentAt);
  while (at < code.length) {
    while (at < code.length && /\s/.test(code[at])) ++at;
    if (at >= code.length) break;
    const start = at;
    if (code[at] === '"') {
      ++at;
      while (at < code.length && code[at] !== '"') ++at;
      if (at < code.length) ++at;
    }
    while (at < code.length && !/\s/.test(code[at])) ++at;
    const text = code.slice(start, at);
    let kind = '';
    if (words.length === 0) kind = isKeyword(text) ? 'keyword' : '';
    else if (text.startsWith('"')) kind = 'string';
    else if (/^[+-]?[0-9]+(\.[0-9]+)?$/.test(text)) kind = 'number';
    else if (/^-[A-Za-z0-9_]/.test(text)) kind = 'option';
    words.push({ start, end: at, text, kind });
  }
  if (commentAt >= 0) words.push({ start: commentAt, end: line.length, text: line.slice(commentAt), kind: 'comment' });
  return words;
}

// The statement keywords, read from the program's own help rather than the grammar.
const { execFileSync } = require('child_process');
const tool = process.argv[3];
const help = execFileSync(tool, ['help', 'script'], { encoding: 'utf8' });
const keywords = new Set();
for (const line of help.split('\n')) {
  if (/^[A-Z]/.test(line)) for (const word of line.split(', ')) keywords.add(word.trim().toUpperCase());
}
function isKeyword(text) { return keywords.has(text.toUpperCase().replace(/-/g, '_')); }

async function main() {
  await oniguruma.loadWASM(wasm);
  const registry = new vsctm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async () => vsctm.parseRawGrammar(fs.readFileSync(grammarPath, 'utf8'), grammarPath),
  });
  const grammar = await registry.loadGrammar('source.vortanex-uac');
  const files = scriptsUnder(path.join(source, 'examples')).concat([path.join(source, 'tests', 'editor', 'fixtures', 'WORDS.UAC')]);
  let failures = 0;
  let checked = 0;
  for (const file of files) {
    let state = vsctm.INITIAL;
    const lines = fs.readFileSync(file, 'utf8').split(/\r?\n/);
    lines.forEach((line, number) => {
      const result = grammar.tokenizeLine(line, state);
      state = result.ruleStack;
      const kindAt = (column) => {
        const token = result.tokens.find((t) => column >= t.startIndex && column < t.endIndex);
        const scopes = token ? token.scopes : [];
        return Object.keys(kinds).filter((kind) => scopes.includes(kinds[kind]));
      };
      for (const word of expectedWords(line)) {
        // Every character of the word carries its kind and no other.
        for (let column = word.start; column < word.end; ++column) {
          const got = kindAt(column);
          const want = word.kind ? [word.kind] : [];
          if (got.join() !== want.join()) {
            console.error(`${path.relative(source, file)}:${number + 1}: '${word.text}' column ${column + 1}: ` +
                          `scopes [${got}] where [${want}] belong`);
            ++failures;
            break;
          }
        }
        ++checked;
      }
    });
  }
  console.log(`${files.length} scripts, ${checked} words checked, ${failures} wrong`);
  if (files.length < 2 || checked === 0) { console.error('no scripts found'); process.exit(1); }
  process.exit(failures === 0 ? 0 : 1);
}
main().catch((error) => { console.error(error); process.exit(1); });
