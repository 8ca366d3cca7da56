-- Lexer and grammar: numerals, strings, long strings, comments, names,
-- precedence, call sugar, constructors and function definitions.

-- Numerals ----------------------------------------------------------------
local numerals = {
  {".5", 0.5}, {"5.", 5}, {"08", 8}, {"314.16e-2", 3.1416}, {"3E2", 300},
  {"2e+1", 20}, {"25e-1", 2.5}, {"1e500", 1/0}, {"0.0", 0},
  {"123456789012", 123456789012},
}
for i = 1, getn(numerals) do
  local c = numerals[i]
  eq(run("return " .. c[1]), c[2], "numeral " .. c[1])
end

-- A numeral ends where its syntax ends; the rest is the next token.
local splits = {
  {"return 0x10", "x10"}, {"return 3abc", "abc"}, {"return 1.5.3", ".3"},
  {"return a.1", ".1"},
}
for i = 1, getn(splits) do
  local c = splits[i]
  eq(errof(c[1]), "<eof> expected;\n  last token read: `" .. c[2] .. "' at line 1 in chunk", c[1])
end
eq(run("return 1 ..2"), "12", "numeral followed by a spaced ..")

-- Quoted strings ----------------------------------------------------------
local escapes = {
  {"\a", 7}, {"\b", 8}, {"\f", 12}, {"\n", 10}, {"\r", 13}, {"\t", 9}, {"\v", 11},
  {"\\", 92}, {"\"", 34}, {"\'", 39}, {"\?", 63}, {"\q", 113}, {"\65", 65},
  {"\0", 0}, {"\255", 255}, {"\009", 9},
}
for i = 1, getn(escapes) do
  local c = escapes[i]
  eq(strlen(c[1]), 1, "length of escape #" .. i)
  eq(strbyte(c[1]), c[2], "byte of escape #" .. i)
end
eq("\0011", "\1" .. "1", "at most three digits are read")
eq(strlen("\0011"), 2, "\\0011 is two bytes")
eq("\x41", "x41", "no hex escapes")
eq("\1234", "{4", "\\123 then 4")
eq('it"s', "it\"s", "double quote inside single quotes")
eq("it's", 'it\'s', "single quote inside double quotes")
eq("a\
b", "a\nb", "backslash-newline is a newline")
-- the line counter advances over a backslash-newline
eq(errof("x = 'a\\\nb'\nreturn 1 2"),
   "<eof> expected;\n  last token read: `2' at line 3 in chunk", "line after \\newline")

-- 8-bit clean strings with embedded zeros
local z = "a\0b"
eq(strlen(z), 3, "embedded zero")
assert(z ~= "a\0c", "bytes after a zero take part in equality")
eq(z, "a\0" .. "b", "concatenation keeps zeros")
eq(strbyte(z, 2), 0, "zero byte")
eq(strsub(z, 3), "b", "byte after the zero")
eq(strbyte(run("return '\200\255'"), 1), 200, "bytes >= 0x80 in a source string")
eq(strbyte(run("return 'a\rb'"), 2), 13, "a CR inside a string is kept")

-- CR in the source is skipped, so CRLF line ends count one line each
eq(run("x_crlf = 1\r\nreturn x_crlf + 1\r\n"), 2, "CRLF source")
eq(errof("x = 1\r\ny = = 2\r\n"),
   "<expression> expected;\n  last token read: `=' at line 2 in chunk", "line of a CRLF source")

-- Long strings ------------------------------------------------------------
eq([[a[[b]]c]], "a[[b]]c", "nested long brackets")
eq([[a]b[c]], "a]b[c", "lone brackets are text")
eq([[\n]], "\\n", "no escapes in long strings")
local nl = run("return [[\nfirst]]")
eq(strlen(nl), 6, "newline right after [[ is kept")
eq(strbyte(nl, 1), 10, "first byte of that long string")
eq([[x
y]], "x\ny", "long string spanning lines")
eq(errof("x = [[a\nb\nc]]\nreturn 1 2"),
   "<eof> expected;\n  last token read: `2' at line 4 in chunk", "lines inside a long string count")
eq(run("return [[]]"), "", "empty long string")

-- Comments and the first line ---------------------------------------------
eq(run("x_c = 1 --[[ not a block\nreturn x_c"), 1, "--[[ is a line comment")
eq(run("--[[\nreturn 2\n--]]"), 2, "no block comments")
eq(run("#!/usr/bin/lua\nreturn 3"), 3, "# first line skipped")
eq(errof("#x = = =\nreturn 1 2"),
   "<eof> expected;\n  last token read: `2' at line 2 in chunk", "line count after a # line")
local st = T_dostring("#only a first line")
eq(st, 0, "chunk made of a # line")
assert(errof("x = 1\n# 2"), "# is an error after the first byte")
local fst, fv = T_dofile("fixtures/hashbang.lua")
eq(fst, 0, "file with a #! line")
eq(fv, 42, "result of the file with a #! line")

-- Names and reserved words ------------------------------------------------
in = 5
eq(in, 5, "in is not reserved")
local tin = {in = 3}
eq(tin.in, 3, "in as a field name")
_ = 1; _a1_B = 2; abc = "lower"; ABC = "upper"
eq(_ + _a1_B, 3, "names with _ and digits")
assert(abc ~= ABC, "names are case-sensitive")
eq(true, nil, "true is an ordinary global")
eq(false, nil, "false is an ordinary global")

-- Precedence and associativity --------------------------------------------
-- ^ has no built-in meaning: give numbers an integer power.
function ipow(a, b)
  local r, n = 1, b
  if n < 0 then n = -n end
  while n > 0 do r = r * a; n = n - 1 end
  if b < 0 then r = 1 / r end
  return r
end
settagmethod(2, "pow", function(a, b) return ipow(a, b) end)
local prec = {
  {1 or nil and nil, nil, "and/or same level, left"},
  {nil and 1 or 2, 2, "(nil and 1) or 2"},
  {not nil == nil, nil, "(not nil) == nil"},
  {1 .. 2 == "12", 1, "concat above comparison"},
  {1 < 2 < 3, 1, "(1<2) < 3"},
  {1 == 1 == 1, 1, "comparisons left-assoc"},
  {2 + 3 * 4, 14, "* above +"},
  {(2 + 3) * 4, 20, "parentheses"},
  {10 - 2 - 3, 5, "- left-assoc"},
  {8 / 2 / 2, 2, "/ left-assoc"},
  {2 * 3 / 4, 1.5, "* and / same level"},
  {1 + 2 .. "", "3", "+ above .."},
  {2 .. 3 + 1, "24", ".. below +"},
  {1 == 1 and 2, 2, "and below =="},
  {not nil and 3, 3, "not above and"},
  {-2 ^ 2, -4, "^ above unary minus"},
  {2 ^ -3 ^ 2, 1 / 512, "2^(-(3^2))"},
  {2 ^ 3 ^ 2, 512, "^ right-assoc"},
  {(2 ^ 3) ^ 2, 64, "parenthesised power"},
  {- -3, 3, "double negation"},
  {not not nil, nil, "double not"},
  {"a" .. "b" .. "c" == "abc", 1, "concat chain"},
}
for i = 1, getn(prec) do
  eq(prec[i][1], prec[i][2], prec[i][3])
end
settagmethod(2, "pow", nil)

-- Calls and call sugar ----------------------------------------------------
function id(...) return arg[1], arg.n end
local sugar = {
  {pack(id"str"), "str"}, {pack(id'str'), "str"}, {pack(id[[str]]), "str"},
}
for i = 1, getn(sugar) do
  eq(sugar[i][1][1], sugar[i][2], "string call sugar #" .. i)
  eq(sugar[i][1][2], 1, "one argument #" .. i)
end
local tc = id{1, 2}
eq(type(tc), "table", "f{...} passes a table")
eq(tc[2], 2, "content of f{...}")
local obj = {m = function(self, x) return self, x end}
local s1, x1 = obj:m"s"
eq(s1, obj, "o:m\"s\" passes o")
eq(x1, "s", "o:m\"s\" passes the string")
local s2, x2 = obj:m{7}
eq(x2[1], 7, "o:m{...}")
function mk() return id end
eq(mk()(5), 5, "call of a call result")
eq(mk()"x", "x", "sugar on a call result")
g_cont = id
('x')
eq(g_cont, "x", "a call continues onto the next line")
local nest = {a = {b = {c = "deep"}}}
eq(nest.a.b.c, "deep", "field chain")
eq(nest["a"]["b"].c, "deep", "mixed index chain")

-- Constructors --------------------------------------------------------------
local valid = {"{}", "{;}", "{1;}", "{;1}", "{x=1;}", "{x=1; 1,2}", "{1,2; x=1}",
               "{1,2,}", "{x=1,y=2,}", "{[1+1]=2,}", "{1,2,;x=1,}", "{x=1,;1,}"}
for i = 1, getn(valid) do
  eq(type(run("return " .. valid[i])), "table", valid[i])
end
local c1 = {x=1; "a", "b"}
eq(c1.x, 1, "record part first")
eq(c1[2], "b", "list after the record part")
eq(size(c1), 3, "entries of {x=1; a, b}")
local c2 = {"a", "b"; x=1, [10]="ten"}
eq(c2[1], "a", "list part")
eq(c2[10], "ten", "[exp]= field")
eq(size(c2), 4, "entries of {a, b; x=1, [10]=ten}")
local later1, later2 = {[1]="rec"; "list"}, {"list"; [1]="rec"}
eq(later1[1], "list", "later part wins (list)")
eq(later2[1], "rec", "later part wins (record)")
local c3 = {1, 2}
eq(c3.n, nil, "constructors do not set n")
local c4 = {nil, 2}
eq(c4[1], nil, "nil list item")
eq(c4[2], 2, "item after a nil item")
eq(next({x = nil}), nil, "nil record value stores nothing")
local c5 = {{1}, {2, {3}}}
eq(c5[2][2][1], 3, "nested constructors")
local c6 = {f = function(a) return a * 2 end, ["with space"] = 1}
eq(c6.f(4), 8, "function as a record value")
eq(c6["with space"], 1, "string key with a space")

-- Statements and separators -----------------------------------------------
eq(run("x_s = 1; y_s = 2; return x_s + y_s;"), 3, "semicolons")
eq(run("do return 5 end"), 5, "return at the end of a block")
eq(run("do return 5; end"), 5, "return followed by ;")
eq(T_dostring("return;"), 0, "return;")
eq(run("while 1 do break; end return 6"), 6, "break followed by ;")
eq(run("if nil then return 1 elseif 1 then return 2 else return 3 end"), 2, "elseif")

-- repeat's condition does not see the body's locals
z_rep = "global"
local reps = 0
repeat
  local z_rep = nil
  reps = reps + 1
  if reps > 5 then break end
until z_rep
eq(reps, 1, "until tests the global")

-- Function definitions ----------------------------------------------------
local o = {v = 10}
function o:get(d) return self.v + d end
function o.plain(x) return x end
eq(o:get(1), 11, "method definition adds self")
eq(o.get(o, 2), 12, "method called as a field")
eq(o.plain(3), 3, "function a.b()")
local lf_local
function lf_local() return 7 end
eq(lf_local(), 7, "function statement assigns the local")
eq(rawget(globals(), "lf_local"), nil, "not the global")
tbl_g = {}
function tbl_g.f() return "f" end
function tbl_g:m() return self end
eq(tbl_g.f(), "f", "field function of a global table")
eq(tbl_g:m(), tbl_g, "method of a global table")
function varf(a, ...) return a, arg.n end
local va, vn = varf(1, 2, 3)
eq(vn, 2, "vararg count")
function onlyvar(...) return arg.n end
eq(onlyvar(), 0, "(...) alone")
local anon = function(a, b) return a - b end
eq(anon(5, 3), 2, "function expression")
