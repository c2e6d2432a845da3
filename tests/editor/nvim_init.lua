-- Checks Neovim's own LSP client on vortanex-tool lsp, set up by the README's
-- Lua block (VORTANEX_SETUP): diagnostics of a planted error, joint options after
-- "MTN_SET 10 -", hover on a keyword. Environment: VORTANEX_TOOL,
-- EDITOR_TEST_LINE (1-based line of the planted error), EDITOR_TEST_MESSAGE (the
-- text it must give).
local tool = os.getenv('VORTANEX_TOOL')
dofile(os.getenv('VORTANEX_SETUP'))

local failures = {}
local function check(ok, what)
  if not ok then table.insert(failures, what) end
end

-- The tool's own help, which the server's answers must agree with.
local function help(...)
  return vim.fn.system({ tool, 'help', ... })
end

-- Options of "Joint options on the ERS-MODEL" that name a joint there.
local function jointOptions(model)
  local options, inTable = {}, false
  for line in help('joints', model):gmatch('[^\n]*') do
    if line:match('^Joint options on') then
      inTable = true
    elseif inTable and line:match('^%S') then
      inTable = false
    elseif inTable then
      local name, ids = line:match('^  (%-%S+)%s+(.+)$')
      if name and not ids:match('none on this model') then options[name] = true end
    end
  end
  return options
end

local function completionLabels(line, character)
  local result = vim.lsp.buf_request_sync(0, 'textDocument/completion', {
    textDocument = vim.lsp.util.make_text_document_params(),
    position = { line = line, character = character },
  }, 10000)
  local labels = {}
  for _, reply in pairs(result or {}) do
    for _, item in ipairs((reply.result or {}).items or {}) do labels[item.label] = true end
  end
  return labels
end

local function sameSet(a, b)
  for k in pairs(a) do if not b[k] then return false end end
  for k in pairs(b) do if not a[k] then return false end end
  return next(a) ~= nil
end

local function run()
  local wanted = tonumber(os.getenv('EDITOR_TEST_LINE'))
  local message = os.getenv('EDITOR_TEST_MESSAGE')
  vim.wait(10000, function() return #vim.lsp.buf_get_clients(0) > 0 and #vim.diagnostic.get(0) > 0 end, 50)
  local diagnostics = vim.diagnostic.get(0)
  check(#diagnostics >= 1, 'no diagnostics arrived')
  local found = false
  for _, d in ipairs(diagnostics) do
    if d.lnum + 1 == wanted and d.message == message and d.severity == vim.diagnostic.severity.ERROR then found = true end
  end
  check(found, 'no error "' .. message .. '" on line ' .. wanted .. ': ' .. vim.inspect(diagnostics))

  -- A new statement at the end, typed as a person would.
  local last = vim.api.nvim_buf_line_count(0)
  vim.api.nvim_buf_set_lines(0, last, last, false, { 'MTN_SET 10 -' })
  local labels = completionLabels(last, 12)
  check(sameSet(labels, jointOptions('210')), 'completion is not the ERS-210 joint options: ' .. vim.inspect(labels))

  -- The same script declared for the ERS-310 gets that model's options.
  vim.api.nvim_buf_set_lines(0, 0, 0, false, { '# model: 310' })
  labels = completionLabels(last + 1, 12)
  check(sameSet(labels, jointOptions('310')), 'completion is not the ERS-310 joint options: ' .. vim.inspect(labels))

  -- Hover on a keyword shows its section of help script, word for word.
  local row
  for i, text in ipairs(vim.api.nvim_buf_get_lines(0, 0, -1, false)) do
    if text:match('^MTN_SCALE') then row = i - 1 end
  end
  local hover = vim.lsp.buf_request_sync(0, 'textDocument/hover', {
    textDocument = vim.lsp.util.make_text_document_params(),
    position = { line = row, character = 3 },
  }, 10000)
  local value = ''
  for _, reply in pairs(hover or {}) do
    if reply.result then value = reply.result.contents.value end
  end
  local section = help('script'):match('\n(MTN_SCALE\n.-\n)\n')
  check(section ~= nil and value == section, 'hover differs from help script: ' .. vim.inspect(value))

  if #failures > 0 then
    for _, failure in ipairs(failures) do io.stderr:write(failure .. '\n') end
    vim.cmd('cquit 1')
  end
  io.stdout:write('diagnostics, completion and hover as expected\n')
  vim.cmd('qall!')
end

vim.api.nvim_create_autocmd('VimEnter', { callback = function() vim.defer_fn(run, 10) end })
