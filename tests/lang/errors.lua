-- Errors: run-time message texts, syntax error texts with token, line and
-- chunk name, the error handler, status codes, limits, and a state that
-- stays usable after errors.

-- Run-time messages ----------------------------------------------------------
local runtime = {
  {"undefined_f()", "attempt to call global `undefined_f' (a nil value)"},
  {"local a; a()", "attempt to call local `a' (a nil value)"},
  {"local t = {}; t.m()", "attempt to call field `m' (a nil value)"},
  {"local t = {}; t:m()", "attempt to call field `m' (a nil value)"},
  {"local t = {}; t['m']()", "attempt to call field `m' (a nil value)"},
  {"local t = {}; t[1]()", "attempt to call a nil value"},
  {"local t, i = {}, 1; t[i]()", "attempt to call a nil value"},
  {"local t = {5}; t[1]()", "attempt to call a number value"},
  {"xs = 'str'; xs()", "attempt to call global `xs' (a string value)"},
  {"local t = {}; t.x.y = 1", "attempt to index field `x' (a nil value)"},
  {"local t = {}; return t.x.y", "attempt to index field `x' (a nil value)"},
  {"local t = {x = 5}; t.x.y = 1", "attempt to index field `x' (a number value)"},
  {"local v; v.y = 1", "attempt to index local `v' (a nil value)"},
  {"return undefined_g.z", "attempt to index global `undefined_g' (a nil value)"},
  {"function r() end; r().x = 1", "attempt to index a nil value"},
  {"function up() local u; local f = function() return %u.x end; return f() end; up()",
   "attempt to index a nil value"},
  {"local s = 'x'; s.y = 1", "attempt to index local `s' (a string value)"},
  {"local t = {}; return t + 1", "attempt to perform arithmetic on local `t' (a table value)"},
  {"return 1 + nil", "attempt to perform arithmetic on a nil value"},
  {"return 1 + undefined_y", "attempt to perform arithmetic on global `undefined_y' (a nil value)"},
  {"return 'a' + 1", "attempt to perform arithmetic on a string value"},
  {"return '10' + {}", "attempt to perform arithmetic on a table value"},
  {"local t = {}; return 2 * t", "attempt to perform arithmetic on local `t' (a table value)"},
  {"local t = {}; return t.f / 2", "attempt to perform arithmetic on field `f' (a nil value)"},
  {"return -{}", "attempt to perform arithmetic on a table value"},
  {"local s = 'x'; return -s", "attempt to perform arithmetic on local `s' (a string value)"},
  {"return 'a' .. {}", "attempt to concat a table value"},
  {"local t = {}; return t .. 'a'", "attempt to concat local `t' (a table value)"},
  {"return 1 .. nil", "attempt to concat a nil value"},
  {"return 1 < '2'", "attempt to compare number with string"},
  {"return {} < {}", "attempt to compare two table values"},
  {"return 1 > nil", "attempt to compare number with nil"},
  {"return nil >= 1", "attempt to compare nil with number"},
  {"return nil <= 1", "attempt to compare nil with number"},
  {"return '10' < 9", "attempt to compare string with number"},
  {"return print < print", "attempt to compare two function values"},
  {"return 2 ^ 3", "undefined operation"},
  {"return '2' ^ '3'", "undefined operation"},
  {"local t = {}; t[nil] = 1", "table index is nil"},
  {"local t = {}; return t[nil]", "table index is nil"},
  {"return {[nil] = 1}", "table index is nil"},
  {"return rawget({}, nil)", "table index is nil"},
  {"rawset({}, nil, 1)", "table index is nil"},
  {"return next({}, 1)", "invalid key for `next'"},
  {"for k, v in 1 do end", "`for' table must be a table"},
  {"for k, v in nil do end", "`for' table must be a table"},
  {"for i = 1, 2, 'x' do end", "`for' step must be a number"},
  {"for i = 1, {} do end", "`for' limit must be a number"},
  {"for i = nil, 2 do end", "`for' initial value must be a number"},
  {"for i = nil, {}, 'x' do end", "`for' step must be a number"},
  {"for i = nil, {} do end", "`for' limit must be a number"},
  {"for i = 1, 2 do i = '1' end", "`for' index must be a number"},
  {"for i = 1, 2 do i = nil end", "`for' index must be a number"},
  {"for k, v in {1} do k = 'nokey' end", "invalid key for `next'"},
  {"local t = {}; function t:m() return self + 1 end; t:m()",
   "attempt to perform arithmetic on local `self' (a table value)"},
  {"function va(...) return arg + 1 end; va()",
   "attempt to perform arithmetic on local `arg' (a table value)"},
  {"function p(a) return a.b end; p(3)", "attempt to index local `a' (a number value)"},
  {"local o; o:m()", "attempt to index local `o' (a nil value)"},
  {"local t = {}; t.o:m()", "attempt to index field `o' (a nil value)"},
  {"error('boom')", "boom"},
  {"error(42)", "42"},
  {"T_rawcall(nil)", "attempt to call a nil value"},
}
for i = 1, getn(runtime) do
  local c = runtime[i]
  local st, msg = T_dostring(c[1], "=rt")
  eq(st, 1, "status of " .. c[1])
  eq(msg, c[2], c[1])
end

-- Syntax errors --------------------------------------------------------------
-- code, message, token (nil: not compared), line (nil: not compared)
local syntax = {
  {"x = = 1", "<expression> expected", "=", 1},
  {"x = 1..2", "ambiguous syntax (decimal point x string concatenation)", "1..", 1},
  {"x = 3e", "malformed number", "3e", 1},
  {"x = 1.e", "malformed number", "1.e", 1},
  {"x = 5e+", "malformed number", "5e+", 1},
  {"x = 'abc", "unfinished string", "'abc", 1},
  {"x = 'abc\ny'", "unfinished string", "'abc", nil},
  {"x = [[abc", "unfinished long string", nil, nil},
  {"x = [[a [[b]] c", "unfinished long string", nil, nil},
  {"x = '\\256'", "escape sequence too large", nil, 1},
  {"x = \1", "invalid control char", "0x01", 1},
  {"x = 1 \12", "invalid control char", "0x0C", 1},
  {"x = 1 \11", "invalid control char", "0x0B", 1},
  {"x = \127", "invalid control char", "0x7F", 1},
  {"$debug", "unexpected `$' (pragmas are no longer supported)", nil, 1},
  {"x = ~1", "<expression> expected", "~", 1},
  {"x = !1", "<expression> expected", "!", 1},
  {"x = \200", "<expression> expected", "\200", 1},
  {"x = 1 # 2", "<statement> expected", "#", 1},
  {"return 1 x = 2", "<eof> expected", "x", 1},
  {"while 1 do break x = 1 end", "`end' expected", "x", 1},
  {"do return 1 print(2) end", "`end' expected", "print", 1},
  {"break", "no loop to break", nil, 1},
  {"while 1 do local f = function() break end end", "no loop to break", nil, 1},
  {";", "<statement> expected", ";", 1},
  {"x = 1;;", "<statement> expected", ";", 1},
  {"(f)()", "<statement> expected", "(", 1},
  {"f() = 1", "<statement> expected", "=", 1},
  {"x", "`=' expected", "<eof>", 1},
  {"x y", "`=' expected", "y", 1},
  {"function f() %x = 1 end", "syntax error", nil, 1},
  {"x, f() = 1, 2", "syntax error", nil, 1},
  {"x = ('abc'):len()", "<statement> expected", ":", 1},
  {"x = {1}[1]", "<statement> expected", "[", 1},
  {"x = 'x'.y", "<statement> expected", ".", 1},
  {"function a.b.c() end", "`(' expected", ".", 1},
  {"function a.b:c() end", "`(' expected", ":", 1},
  {"local function f() end", "<name> expected", "function", 1},
  {"local and = 1", "<name> expected", "and", 1},
  {"x = ...", "<expression> expected", "...", 1},
  {"function f(a, ..., b) end", "`)' expected", ",", 1},
  {"function f(1) end", "<name> or `...' expected", "1", 1},
  {"x = {1;2}", "invalid constructor syntax", nil, 1},
  {"x = {x=1;y=2}", "invalid constructor syntax", nil, 1},
  {"x = {;;}", "invalid constructor syntax", nil, 1},
  {"x = {x=1, 2}", "<name> or `[' expected", "2", 1},
  {"x = {1,,2}", "<expression> expected", ",", 1},
  {"for i do end", "`=' or `,' expected", "do", 1},
  {"for k, v of t do end", "`in' expected", "of", 1},
  {"a:b = 1", "function arguments expected", "=", 1},
  {"x = f.", "<name> expected", "<eof>", 1},
  {"x = 1 +", "<expression> expected", "<eof>", 1},
  {"if x then", "`end' expected", "<eof>", 1},
  {"if x then\n  y = 1\n", "`end' expected (to close `if' at line 1)", "<eof>", 3},
  {"while 1 do\n x = 1\n", "`end' expected (to close `while' at line 1)", "<eof>", 3},
  {"x = (1", "`)' expected", "<eof>", 1},
  {"x = (1\n\n+2", "`)' expected", "<eof>", 3},
  {"f(1\n\n+2", "`)' expected (to close `(' at line 1)", "<eof>", 3},
  {"x = {1\n\n", "`}' expected (to close `{' at line 1)", "<eof>", 3},
  {"repeat x = 1", "`until' expected", "<eof>", 1},
  {"x = \n\n\n", "<expression> expected", "<eof>", 4},
  {"x = 1\n\n\n=", "<statement> expected", "=", 4},
  {"x = 1 'a\\tb'", "<statement> expected", "'a\tb'", 1},
  {"x = 'a' 'b'", "<statement> expected", "'b'", 1},
  {"x = 1 '" .. strrep("a", 40) .. "'", "<statement> expected", "'" .. strrep("a", 29), 1},
  {"x = %y", "cannot access upvalue in main", nil, 1},
  {"local x = 1 print(%x)", "upvalue must be global or local to immediately outer scope", "x", 1},
  {"local a; function f() return a end", "cannot access a variable in outer scope", "a", 1},
  {"local a; function f() a = 1 end", "cannot access a variable in outer scope", "a", 1},
  {"function f() local g; return function() function g() end end end",
   "cannot access a variable in outer scope", "g", 1},
  {"function f() local a; return function() local a; return %a end end",
   "upvalue must be global or local to immediately outer scope", "a", 1},
  {"local x = 1; function f() return function() return %x end end",
   "upvalue must be global or local to immediately outer scope", "x", 1},
}
for i = 1, getn(syntax) do
  local c = syntax[i]
  local st, msg = T_dostring(c[1], "=c")
  eq(st, 3, "syntax status of " .. show(c[1]))
  local expected = c[2] .. ";"
  if c[3] then
    expected = expected .. "\n  last token read: `" .. c[3] .. "'"
    if c[4] then expected = expected .. " at line " .. c[4] .. " in c" end
  end
  if not c[3] or not c[4] then msg = msg and strsub(msg, 1, strlen(expected)) end
  eq(msg, expected, show(c[1]))
end

-- a syntax error means nothing of the chunk runs
ran_before = nil
T_dostring("ran_before = 1\nx = = 2")
eq(ran_before, nil, "nothing runs before a syntax error")

-- chunk names in messages: given name, shown as
local names = {
  {"=mybuf", "mybuf"},
  {"@dir/file.lua", "file `dir/file.lua'"},
  {"named", "string \"named\""},
  {"=" .. strrep("n", 79), strrep("n", 79)},
  {"=" .. strrep("n", 100), strrep("n", 79)},
  {"@" .. strrep("d", 67), "file `" .. strrep("d", 67) .. "'"},
  {"@" .. strrep("d", 60) .. strrep("e", 40), "file `..." .. strrep("d", 27) .. strrep("e", 40) .. "'"},
  {strrep("s", 63), "string \"" .. strrep("s", 63) .. "\""},
  {strrep("s", 64), "string \"" .. strrep("s", 63) .. "...\""},
  {"line1\nline2", "string \"line1...\""},
}
for i = 1, getn(names) do
  local st, msg = T_dostring("x = = 1", names[i][1])
  eq(msg, "<expression> expected;\n  last token read: `=' at line 1 in " .. names[i][2],
     "chunk name #" .. i)
end
local st, msg = T_dostring("x = = 1")
eq(msg, "<expression> expected;\n  last token read: `=' at line 1 in string \"x = = 1\"",
   "the source is the default chunk name")
st, msg = T_dostring("x = 1\ny = = 2")
eq(msg, "<expression> expected;\n  last token read: `=' at line 2 in string \"x = 1...\"",
   "default name cut at the first newline")

-- files
st, msg = T_dofile("fixtures/unclosed_if.lua")
eq(st, 3, "status of a file with a syntax error")
eq(msg, "`end' expected (to close `if' at line 3);\n  last token read: `<eof>' at line 5 in file `fixtures/unclosed_if.lua'",
   "syntax error in a file")
st, msg = T_dofile("fixtures/does-not-exist.lua")
eq(st, 2, "status of a missing file")
eq(msg, nil, "no message for a missing file")

-- precompiled or damaged binary chunks and empty buffers do not crash
st = T_dostring("\27Lua not really compiled")
eq(st, 3, "a bad binary chunk is a syntax error")
st = T_dostring("\27")
eq(st, 3, "a lone ESC is a syntax error")
eq(T_dostring(""), 0, "empty chunk")

-- The error handler -----------------------------------------------------------
-- it runs before the stack unwinds
function deep3() DEPTH_IN = T_depth(); error("x") end
function deep2() deep3() end
DEPTH_IN, DEPTH_H = nil, nil
st = T_dostring("_ERRORMESSAGE = function(m) DEPTH_H = T_depth() end; deep2()")
eq(st, 1, "status with a handler")
assert(DEPTH_H and DEPTH_IN and DEPTH_H > DEPTH_IN,
       "handler runs on top of the failing function: " .. show(DEPTH_H) .. " " .. show(DEPTH_IN))

-- it receives the message; error() with no message does not call it
HANDLED = nil
T_dostring("_ERRORMESSAGE = function(m) HANDLED = m end; error('the message')")
eq(HANDLED, "the message", "handler receives the message")
HANDLED = "untouched"
st = T_dostring("_ERRORMESSAGE = function(m) HANDLED = m end; error()")
eq(st, 1, "error() fails")
eq(HANDLED, "untouched", "error() does not call the handler")
st, msg = T_pcall(error)
eq(st, 1, "error() status"); eq(msg, nil, "error() has no message")

-- only a function is used as handler, read raw from the globals
local TFN = newtag()
settagmethod(TFN, "function", function() CALLED_TABLE = 1 end)
HANDLER_TABLE = settag({}, TFN)
CALLED_TABLE = nil
st = T_dostring("_ERRORMESSAGE = HANDLER_TABLE; error('x')")
eq(st, 1, "status with a non-function handler")
eq(CALLED_TABLE, nil, "a callable table is not used as handler")
st = T_dostring("_ERRORMESSAGE = nil; error('quiet')")
eq(st, 1, "status with no handler")

-- the handler of the current globals table is used
function swapped_run()
  local old = globals()
  local new = {error = error, globals = globals}
  new._ERRORMESSAGE = function(m) %old.SWAPPED = m end
  globals(new)
  error("swapped")
end
local oldglobals = globals()
SWAPPED = nil
st, msg = T_pcall(swapped_run)
globals(oldglobals)  -- found in the swapped-in table
eq(st, 1, "status with swapped globals")
eq(SWAPPED, "swapped", "handler of the current globals used")
eq(msg, nil, "handler of the previous globals not used")

-- errors inside the handler
FAILED_ONCE = nil
st = T_dostring("_ERRORMESSAGE = function(m) if not FAILED_ONCE then FAILED_ONCE = 1; error('in handler') end end; error('x')")
eq(st, 1, "a handler that fails once leaves status 1")
st = T_dostring("_ERRORMESSAGE = function(m) error() end; error('x')")
eq(st, 1, "a handler raising error() leaves status 1")
st = T_dostring("_ERRORMESSAGE = function(m) error('again') end; error('x')")
eq(st, 5, "a handler that always fails gives status 5")

-- nested protected calls
st, msg = T_pcall(function()
  local s2, m2 = T_pcall(error, "inner")
  return m2 .. "+"
end)
eq(st, 0, "outer call succeeds"); eq(msg, "inner+", "inner error caught")
st, msg = T_pcall(T_rawcall, error, "through C")
eq(msg, "through C", "lua_rawcall propagates to the protected call")
local TE = newtag()
settagmethod(TE, "index", function() error("in tm") end)
erring = settag({}, TE)
st, msg = T_pcall(function() return erring.x end)
eq(msg, "in tm", "error inside a tag method")

-- Runaway recursion and limits end in errors ------------------------------------
function rec(n) return rec(n + 1) + 1 end
function tailrec(n) return tailrec(n + 1) end
function crec(n) return T_rawcall(crec, n + 1) end
function locals10(n) local a, b, c, d, e, f, g, h, i, j = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10; return locals10(n + 1) end
local TR = newtag()
settagmethod(TR, "index", function(t, k) return t[k] end)
settagmethod(TR, "function", function(self) return self() end)
settagmethod(TR, "concat", function(a, b) return a .. b end)
recursive_tm = settag({}, TR)
local recursions = {
  {rec, 1}, {tailrec, 1}, {crec, 1}, {locals10, 1},
  {function() return recursive_tm.x end}, {function() return recursive_tm() end},
  {function() return recursive_tm .. "x" end},
}
-- Stack space lost by running f(a, b) n times protected; both
-- measurements are taken with the same frame layout.
function space_lost(n, f, a, b)
  local s = {}
  s[1] = T_stackspace()
  for i = 1, n do T_pcall(f, a, b) end
  s[2] = T_stackspace()
  return s[1] - s[2]
end
for i = 1, getn(recursions) do
  local st, msg = T_pcall(recursions[i][1], recursions[i][2])
  eq(st, 1, "runaway recursion #" .. i)
  eq(msg, "stack overflow", "runaway recursion message #" .. i)
  eq(space_lost(3, recursions[i][1], recursions[i][2]), 0, "stack restored after recursion #" .. i)
end

-- recursion well below the limits works
function depth(n) if n == 0 then return 0 end return 1 + depth(n - 1) end
eq(depth(150), 150, "150 nested Lua calls")
function cdepth(n) if n == 0 then return 0 end return 1 + T_rawcall(cdepth, n - 1) end
eq(cdepth(60), 60, "60 nested calls through C")

-- C functions that fail leave the state usable and the stack as it was
eq(space_lost(300, T_errorpush, 30, "e"), 0, "stack after many C errors")
eq(space_lost(300, T_dostring, "x = = 1"), 0, "stack after many syntax errors")
eq(space_lost(300, error, "e"), 0, "stack after many run-time errors")
eq(run("return 1 + 1"), 2, "the state still runs code")

-- limits of the compiler
function locals(n)
  local l = {}
  for i = 1, n do l[i] = "local v" .. i .. " = " .. i .. "\n" end
  return join(l)
end
function names_list(prefix, n)
  local l = {}
  for i = 1, n do l[i] = prefix .. i; if i < n then l[i] = l[i] .. ", " end end
  return join(l)
end
function nested(open, mid, close, n)
  return strrep(open, n) .. mid .. strrep(close, n)
end
-- "%u1 or %u2 or ... %un"
function upvals(n)
  local l = {}
  for i = 1, n do l[i] = "%u" .. i; if i < n then l[i] = l[i] .. " or " end end
  return join(l)
end
local limits = {
  -- source, expected message (nil: must compile)
  {locals(200) .. "return v200", nil},
  {locals(201), "too many local variables (limit=200)"},
  {locals(197) .. "for i = 1, 1 do end", nil},
  {locals(198) .. "for i = 1, 1 do end", "too many local variables (limit=200)"},
  {"function f(" .. names_list("p", 100) .. ") end", nil},
  {"function f(" .. names_list("p", 101) .. ") end", "too many parameters (limit=100)"},
  {"function f() return " .. upvals(32) .. " end", nil},
  {"function f() return " .. upvals(33) .. " end", "too many upvalues (limit=32)"},
  {names_list("a", 254) .. " = 1", nil},
  {names_list("a", 255) .. " = 1", "too many variables in a multiple assignment (limit=254)"},
  {"x = " .. nested("(", "1", ")", 249), nil},
  {"x = " .. nested("(", "1", ")", 250), "function or expression too complex"},
  {"x = " .. nested("{", "", "}", 240), nil},
  {"x = " .. nested("{", "", "}", 300), "function or expression too complex"},
  {"x = " .. nested("- ", "1", "", 249), nil},
  {"x = " .. nested("- ", "1", "", 250), "function or expression too complex"},
  -- blocks and function bodies nested in the chunk
  {nested("do ", "", " end", 1000), nil},
  {nested("do ", "", " end", 1001), "too many nested blocks (limit=1000)"},
  {nested("while nil do ", "", " end", 500) .. nested(" if x then ", "", " end", 500), nil},
  {"x = " .. nested("function() return ", "1", " end", 200), nil},
  {"x = " .. nested("function() return ", "1", " end", 201), "too many nested functions (limit=200)"},
  {nested("do ", "x = " .. nested("function() return ", "1", " end", 199), " end", 801), nil},
  {nested("do ", "x = " .. nested("function() return ", "1", " end", 199), " end", 802),
   "too many nested blocks (limit=1000)"},
  -- a chain of calls is walked recursively by the code generator
  {"x = function() return f" .. strrep("()", 500) .. " end", nil},
  {"x = function() return f" .. strrep("()", 501) .. " end", "function or expression too complex"},
}
for i = 1, getn(limits) do
  local st, msg = T_dostring(limits[i][1], "=lim")
  local exp = limits[i][2]
  if exp then
    eq(st, 3, "limit case #" .. i .. " status")
    eq(msg and strsub(msg, 1, strlen(exp) + 1), exp .. ";", "limit case #" .. i)
  else
    eq(st, 0, "limit case #" .. i .. " compiles: " .. show(msg))
  end
end
-- the parameter limit is checked once the list is read
local st, msg = T_dostring("function f(" .. names_list("p", 101) .. ") end", "=c")
eq(msg, "too many parameters (limit=100);\n  last token read: `)' at line 1 in c", "token after the parameters")
st, msg = T_dostring("function t:m(" .. names_list("p", 100) .. ", ...) end", "=c")
eq(msg, "too many parameters (limit=100);\n  last token read: `)' at line 1 in c", "self counts as a parameter")
eq(T_dostring("function f(" .. names_list("p", 100) .. ", ...) end"), 0, "100 parameters and `...'")

-- the same upvalue used many times takes one slot
eq(T_dostring("u1 = 1; function f() return " .. strrep("%u1 + ", 40) .. "0 end; return f()", "=up"), 0,
   "one slot per upvalue name")

-- deep nesting: an error, never a crash (wrapped in a function that is
-- never called)
local deep = {
  "x = " .. nested("(", "1", ")", 100000),
  "x = " .. nested("{", "", "}", 100000),
  nested("do ", "", " end", 50000),
  nested("while 1 do ", "", " end", 50000),
  "x = " .. nested("function() return ", "1", " end", 20000),
  "x = " .. strrep("not ", 100000) .. "1",
  "x = " .. strrep("- ", 100000) .. "1",
  "x = " .. strrep("'a' .. ", 100000) .. "'a'",
  "x = " .. nested("f(", "", ")", 100000),
  "x = " .. strrep("a.", 100000) .. "b",
}
for i = 1, getn(deep) do
  local st = T_dostring("function never() " .. deep[i] .. " end", "=deep")
  assert(st == 0 or st == 3, "deep nesting #" .. i .. " gives status " .. st)
end
eq(space_lost(1, T_dostring, "function never() " .. deep[1] .. " end"), 0, "stack after deep nesting")

-- huge chunks run
eq(run("local x = 0\n" .. strrep("x = x + 1\n", 100000) .. "return x"), 100000, "100000 statements")
local ctor = run("return {" .. strrep("7,", 100000) .. "}")
eq(getn(ctor), 100000, "constructor of 100000 items")
eq(ctor[100000], 7, "last item of a long constructor")
local rk = {}
for i = 1, 50000 do rk[i] = "k" .. i .. "=" .. i .. "," end
local rec_t = run("return {" .. join(rk) .. "}")
eq(rec_t.k50000, 50000, "constructor of 50000 record fields")
-- more constants than small operand fields hold, used in every kind of
-- instruction
local kl = {"local t, s = {}, 0\n"}
for i = 1, 600 do
  kl[i + 1] = "t['k" .. i .. "'] = " .. i .. ".5; s = s + " .. i .. ".25; if s == " .. i .. ".125 then s = 0 end\n"
end
kl[602] = "return t.k600, t['k1'], s"
local kv600, kv1, ks = run(join(kl))
eq(kv600, 600.5, "600th constant key and value")
eq(kv1, 1.5, "first constant key and value")
eq(ks, 600 * 601 / 2 + 0.25 * 600, "sum over 600 numeric constants")
local longs = run("return [[" .. strrep("0123456789", 100000) .. "]]")
eq(strlen(longs), 1000000, "long string of a million bytes")
