-- String library: substrings, bytes, patterns, gsub and format.

-- strsub, strbyte, strchar, strrep, strlen, case ----------------------------
local cases = {
  {pack(strsub("hello", 2)), pack("ello")},
  {pack(strsub("hello", -3)), pack("llo")},
  {pack(strsub("hello", 2, -2)), pack("ell")},
  {pack(strsub("hello", 0)), pack("hello")},
  {pack(strsub("hello", 10)), pack("")},
  {pack(strsub("hello", -100, 2)), pack("he")},
  {pack(strsub("hello", 2.7, 3.9)), pack("el")},
  {pack(strsub("a\0b", 2, 3)), pack("\0b")},
  {pack(strbyte("A")), pack(65)},
  {pack(strbyte("abc", -1)), pack(99)},
  {pack(strbyte("\255")), pack(255)},
  {pack(ascii("b")), pack(98)},
  {pack(strchar(72, 105)), pack("Hi")},
  {pack(strchar()), pack("")},
  {pack(strchar(0, 255)), pack("\0\255")},
  {pack(strrep("ab", 3)), pack("ababab")},
  {pack(strrep("x", 0)), pack("")},
  {pack(strrep("x", -1)), pack("")},
  {pack(strlen("a\0b")), pack(3)},
  {pack(strlen(123)), pack(3)},
  {pack(strlower("HeLLo 1")), pack("hello 1")},
  {pack(strupper("abc\200")), pack("ABC\200")},
}
for i = 1, getn(cases) do
  same(cases[i][1], cases[i][2], "basic case " .. i)
end

local errors = {
  {strsub, {"abc", 2, nil; n = 3}, "bad argument #3 to `strsub' (number expected, got nil)"},
  {strsub, {}, "bad argument #1 to `strsub' (string expected, got no value)"},
  {strlen, {{}}, "bad argument #1 to `strlen' (string expected, got table)"},
  {strbyte, {"abc", 0}, "bad argument #2 to `strbyte' (out of range)"},
  {strbyte, {"", 1}, "bad argument #2 to `strbyte' (out of range)"},
  {strbyte, {"abc", 4}, "bad argument #2 to `strbyte' (out of range)"},
  {strchar, {256}, "bad argument #1 to `strchar' (invalid value)"},
  {strchar, {65, -1}, "bad argument #2 to `strchar' (invalid value)"},
  {strrep, {"abc", 1e9}, "resulting string too large in `strrep'"},
  {strrep, {"xx", 1073741825}, "resulting string too large in `strrep'"},
}
for i = 1, getn(errors) do
  local e = errors[i]
  raises(e[1], e[2], e[3], "error case " .. i)
end

-- strfind: (subject, pattern, init, plain) -> results -----------------------
local S = strrep("a?", 1100)
local finds = {
  {"hello", "l", nil, nil, pack(3, 3)},
  {"hello", "l+", nil, nil, pack(3, 4)},
  {"hello", "^h", nil, nil, pack(1, 1)},
  {"hello", "^e", nil, nil, pack(nil)},
  {"hello", "o$", nil, nil, pack(5, 5)},
  {"hello", "l$", nil, nil, pack(nil)},
  {"a$c", "$c", nil, nil, pack(2, 3)},
  {"a^b", "a^b", nil, nil, pack(1, 3)},
  {"a)c", "a)", nil, nil, pack(1, 2)},
  {"f(a(b)c)d", "%b()", nil, nil, pack(2, 8)},
  {"f(a(b)c", "%b()", nil, nil, pack(4, 6)},
  {"abc", "()b()", nil, nil, pack(2, 2, "", "")},
  {"hello world", "(%w+) (%w+)", nil, nil, pack(1, 11, "hello", "world")},
  {"key = value", "^(%w+)%s*=%s*(%w+)$", nil, nil, pack(1, 11, "key", "value")},
  {"  x", "%s*x", nil, nil, pack(1, 3)},
  {"a]c", "[]]", nil, nil, pack(2, 2)},
  {"a]c", "[^]]+", nil, nil, pack(1, 1)},
  {"b-a", "[a-]+", nil, nil, pack(2, 3)},
  {"5-z", "[%d-z]+", nil, nil, pack(1, 3)},
  {"xyz", "[a-c]", nil, nil, pack(nil)},
  {"z", "[a-z]", nil, nil, pack(1, 1)},
  {"0y9", "[0-9]+$", nil, nil, pack(3, 3)},
  {"x%y", "[%%]", nil, nil, pack(2, 2)},
  {"ab12", "[^%a]+", nil, nil, pack(3, 4)},
  {"xyz", "%y", nil, nil, pack(2, 2)},
  {"xYz", "%Y", nil, nil, pack(2, 2)},
  {"a\0b", "%z", nil, nil, pack(2, 2)},
  {"a\0b", "%Z+", nil, nil, pack(1, 1)},
  {"aaab", "a-b", nil, nil, pack(1, 4)},
  {"aaab", "a*", nil, nil, pack(1, 3)},
  {"baaa", "a*", nil, nil, pack(1, 0)},
  {"b", "a?b", nil, nil, pack(1, 1)},
  {"ab", "a?b", nil, nil, pack(1, 2)},
  {"<a><b>", "<(.-)>", nil, nil, pack(1, 3, "a")},
  {"<a><b>", "<(.*)>", nil, nil, pack(1, 6, "a><b")},
  {"say \"hi\" ok", "([\"'])(.-)%1", nil, nil, pack(5, 8, "\"", "hi")},
  {"abcabc", "(abc)%1", nil, nil, pack(1, 6, "abc")},
  {"0x1F", "^0[xX](%x+)$", nil, nil, pack(1, 4, "1F")},
  {"a.b", "%.", nil, nil, pack(2, 2)},
  {"[[x]]", "%[(.*)%]", nil, nil, pack(1, 5, "[x]")},
  {"HeLLo", "%u+", nil, nil, pack(1, 1)},
  {"HeLLo", "%l+", nil, nil, pack(2, 2)},
  {"tab\there", "%c", nil, nil, pack(4, 4)},
  {"a,b;c", "%p", nil, nil, pack(2, 2)},
  {"x = y", "%S+$", nil, nil, pack(5, 5)},
  {"(a(b))", "((a)(%b()))", nil, nil, pack(2, 5, "a(b)", "a", "(b)")},
  {"hello", "", 6, nil, pack(6, 5)},
  {"hello", "l", -2, nil, pack(4, 4)},
  {"hello", "x*", 3, nil, pack(3, 2)},
  {"hello", "^l", 3, nil, pack(3, 3)},
  {"abc", "b", 1, "NIL", pack(2, 2)},
  {"a.c", ".", 1, 1, pack(2, 2)},
  {"a(%c", "(%", 1, 1, pack(2, 3)},
  {"a\0b\0c", "b\0c", nil, nil, pack(3, 5)},
  {"acab", "ab", 1, 1, pack(3, 4)},
  {"aab aabc", "aabc", 1, 1, pack(5, 8)},
  {"abcab", "ab", 2, 1, pack(4, 5)},
  {"a\0\0b", "\0b", 1, 1, pack(3, 4)},
  {"ab", "abc", 1, 1, pack(nil)},
  {"abab", "abb", 1, 1, pack(nil)},
  {strrep("a", 1100), S, nil, nil, "pattern too complex"},
  {"aaa", strrep("a?", 500), nil, nil, pack(1, 3)},
}
for i = 1, getn(finds) do
  local c = finds[i]
  local args = {c[1], c[2]}
  if c[3] then args[3] = c[3] end
  if c[4] == "NIL" then args.n = 4 elseif c[4] then args[4] = c[4] end
  local label = "strfind(" .. show(strsub(c[1], 1, 20)) .. ", " .. show(strsub(c[2], 1, 30)) .. ")"
  if type(c[5]) == "string" then
    raises(strfind, args, c[5], label)
  else
    same(pack(call(strfind, args)), c[5], label)
  end
end

local S1 = strrep("()", 32)
local S2 = strrep("()", 33)
local perrors = {
  {"a", "[a", "malformed pattern (missing `]')"},
  {"a", "[", "malformed pattern (missing `]')"},
  {"a", "[^", "malformed pattern (missing `]')"},
  {"a", "a%", "malformed pattern (ends with `%')"},
  {"a", "(a", "unfinished capture"},
  {"a", "%a)", "invalid pattern capture"},
  {"a", "%b", "unbalanced pattern"},
  {"a", "%ba", "unbalanced pattern"},
  {"a", "%1", "invalid capture index"},
  {"a", "(a%1)", "invalid capture index"},
  {"a", "%0", "invalid capture index"},
  {"a", S2, "too many captures"},
}
for i = 1, getn(perrors) do
  local c = perrors[i]
  raises(strfind, {c[1], c[2]}, c[3], "strfind error " .. show(c[2]))
end
eq(getn(pack(strfind("a", S1))), 34, "32 captures")
raises(strfind, {"hello", "", 10}, "bad argument #3 to `strfind' (out of range)", "init past end")
raises(strfind, {"hello", "", -10}, "bad argument #3 to `strfind' (out of range)", "init before start")

-- gsub: (subject, pattern, replacement, limit) -> string, count --------------
function upper1(c) return strupper(c) end
function noargs(c) return c end
function const42() return 42 end
function gives_table() return {} end
function argcount(...) return tostring(arg.n) end
local gsubs = {
  {"abc", "x*", "-", nil, "-a-b-c-", 4},
  {"abc", "b*", "X", nil, "XaXXcX", 4},
  {"", "", "X", nil, "X", 1},
  {"hello world", "o", "0", nil, "hell0 w0rld", 2},
  {"hello world", "o", "0", 1, "hell0 world", 1},
  {"hello", "l", "L", 0, "hello", 0},
  {"hello", "l", "L", -1, "hello", 0},
  {"hello world", "(%w+)", "<%1>", nil, "<hello> <world>", 2},
  {"x = 1, y = 2", "(%w+) = (%w+)", "%2 = %1", nil, "1 = x, 2 = y", 2},
  {"abc", "%w", "%%", nil, "%%%", 3},
  {"abc", "b", "%a", nil, "aac", 1},
  {"abc", "b", "x%", nil, "ax%c", 1},
  {"hello", "(l)", "[%1%1]", nil, "he[ll][ll]o", 2},
  {"aaa", "^a", "X", nil, "Xaa", 1},
  {"abc", "^b", "X", nil, "abc", 0},
  {"abc", "(a", "x", nil, "xbc", 1},
  {"a,b,,c", ",", ";", nil, "a;b;;c", 3},
  {"f(a(b)c) g(x)", "%b()", "", nil, "f g", 2},
  {"abc", "b", 5, nil, "a5c", 1},
  {"a\0b", "%z", "0", nil, "a0b", 1},
  {"a.b", ".", "%0x", 1, nil, "invalid capture index"},
  {"abc", "b", "%2", nil, nil, "invalid capture index"},
  {"abc", "(b)", upper1, nil, "aBc", 1},
  {"abc", "%w", noargs, nil, "", 3},
  {"abc", "%w", argcount, nil, "000", 3},
  {"ab", "(a)(b)", argcount, nil, "2", 1},
  {"abc", "b", const42, nil, "a42c", 1},
  {"abc", "b", gives_table, nil, "ac", 1},
  {"abc", "b", {}, nil, nil, "bad argument #3 to `gsub' (string or function expected)"},
  {"abc", "(", "x", nil, "xaxbxcx", 4},
  {"abc", "(", upper1, nil, nil, "unfinished capture"},
}
for i = 1, getn(gsubs) do
  local c = gsubs[i]
  local args = {c[1], c[2], c[3]}
  if c[4] then args[4] = c[4] end
  local label = "gsub(" .. show(c[1]) .. ", " .. show(c[2]) .. ")"
  if c[5] == nil then
    raises(gsub, args, c[6], label)
  else
    same(pack(call(gsub, args)), pack(c[5], c[6]), label)
  end
end
raises(gsub, {"abc", "b", "x", nil; n = 4}, "bad argument #4 to `gsub' (number expected, got nil)", "gsub nil limit")
raises(gsub, {"abc", "b", function(s) error("in replacement") end}, "in replacement",
       "gsub function errors propagate")

-- a long subject: many matches, growing result
local big = strrep("word ", 20000)
local r, n = gsub(big, "(%w+)", "<%1>")
eq(n, 20000, "gsub count on a long subject")
eq(strlen(r), 20000 * 7, "gsub length on a long subject")
eq(strsub(r, 1, 14), "<word> <word> ", "gsub content on a long subject")

-- a long subject is searched from the bytes that can begin a match: each
-- search gives what trying the anchored pattern at every position gives
local scan_find = function (s, p)
  for i = 1, strlen(s) + 1 do
    local r = pack(strfind(s, "^" .. p, i))
    if r[1] then return r end
  end
  return pack(nil)
end
local scan_gsub = function (s, p, r)
  local out, i, count = "", 1, 0
  while i <= strlen(s) + 1 do
    local b, e = strfind(s, "^" .. p, i)
    if b then count = count + 1 out = out .. r end
    if b and e >= i then
      i = e + 1
    else
      out = out .. strsub(s, i, i)
      i = i + 1
    end
  end
  return out, count
end
local subject = strrep("c", 300) .. "a  b$x\n1" .. strrep("c", 200) .. "(b(a)) %x" .. strrep("c", 100)
local starts = {
  "%s*b", "a%s+b", "[ab]+", "(%s)", "((x))", "%$x", "%b()", "a-b", "x?\n%d", "[^c]", "%S%s",
  "(a)%s*(b)", "z", "%w*%$", "%bxy",
  -- a literal or a lone first item, then what must follow it
  "\n%d", "%$%a", "%$(%a)", "(%s)b", "([^c])%(", "c%(b", "%((b)", "b+%(", "%S%(",
  -- what may match nothing, then the end
  "%s*$", "(%s*)$", "c*$", "%s-$", "x?$", "$",
}
for i = 1, getn(starts) do
  local p = starts[i]
  same(pack(strfind(subject, p)), scan_find(subject, p), "long subject find " .. p)
  same(pack(gsub(subject, p, "<>")), pack(scan_gsub(subject, p, "<>")), "long subject gsub " .. p)
end
raises(strfind, {strrep("c", 300), "c*[a"}, "malformed pattern (missing `]')", "long subject malformed set")
raises(strfind, {strrep("c", 300), "%b("}, "unbalanced pattern", "long subject unbalanced %b")
raises(strfind, {strrep("c", 300) .. "xz", "[x])y"}, "invalid pattern capture", "long subject: a close after the first item")
raises(strfind, {"ccxz", "x)%d"}, "invalid pattern capture", "a close after the leading literal")

-- what a search learns about a set stays with that search: many sets of
-- one length, each searched twice over a short subject of 200 bytes
local bytes = ""
for c = 0, 199 do bytes = bytes .. strchar(c) end
for round = 1, 2 do
  for i = 0, 25 do
    local set = "[" .. strchar(65 + i) .. strchar(97 + i) .. "]"
    local _, n = gsub(bytes, set, "")
    eq(n, 2, "bytes in " .. set .. ", round " .. round)
    _, n = gsub(bytes, "[^" .. strchar(48 + i) .. "]", "")
    eq(n, 199, "bytes outside " .. strchar(48 + i) .. ", round " .. round)
  end
end

-- a run before a literal (x*=, x-=, x+=) is searched from the literals
local runs = strrep("c", 300) .. " = x  =y=   z; =="
local run_starts = {"%s*=%s*", "%s-=", "%s+=", "c*=", "[%s=]*=", "x*;", "%s*;", "%s*@", "[^=]*="}
for i = 1, getn(run_starts) do
  local p = run_starts[i]
  for _, s in {runs, strsub(runs, 298)} do
    same(pack(strfind(s, p)), scan_find(s, p), "run find " .. p)
    same(pack(gsub(s, p, "<>")), pack(scan_gsub(s, p, "<>")), "run gsub " .. p)
  end
end
same(pack(strfind("  =", "%s*=", 2)), pack(2, 3), "a run starts no earlier than the init")
raises(strfind, {"a = b", "%s*=["}, "malformed pattern (missing `]')", "a malformed set after the run's literal")

-- a short subject is searched from the bytes the first item matches
local short = "a  b$x\n1(b(a)) %x.c"
local short_starts = {"[^%w%s]", "(%p)(%w)", "%.c", "$x", "[)(]+%s", "%S+$", "%d%(", "(((%s)))%s"}
for i = 1, getn(short_starts) do
  local p = short_starts[i]
  same(pack(strfind(short, p)), scan_find(short, p), "short subject find " .. p)
  same(pack(gsub(short, p, "<>")), pack(scan_gsub(short, p, "<>")), "short subject gsub " .. p)
end
for i = 1, getn(starts) do
  local p = starts[i]
  same(pack(strfind(short, p)), scan_find(short, p), "short subject find " .. p)
end

-- an expansion tries the rest only where its first item matches; these
-- backtrack over several candidates
local expansions = {
  {"int a = b = c;", "^(.*)%s*=%s*(.-);", pack(1, 14, "int a = b ", "c")},
  {"x, y ,z", "^%s*(.-)%s*,", pack(1, 2, "x")},
  {"f (a, b) const {", "(%b())%s*(c?o?n?s?t?)%s*{", pack(3, 16, "(a, b)", "const")},
  {"aaab", "a*ab", pack(1, 4)},
  {"aaab", "a-ab", pack(1, 4)},
  {"a.b.c", "^(.*)%.", pack(1, 4, "a.b")},
  {"a.b.c", "^(.-)%.", pack(1, 2, "a")},
  {"[x][y]", "%[(.*)%]", pack(1, 6, "x][y")},
  {"[x][y]", "%[(.-)%]", pack(1, 3, "x")},
  {"key = value  ", "^(%w+)%s*=%s*(.-)%s*$", pack(1, 13, "key", "value")},
  {"ab12", "[%a]*[%d]+$", pack(1, 4)},
  {"a$b", "a*$b", pack(1, 3)},
  {"aXb", "a.*[^%u]$", pack(1, 3)},
  {"aaa", "a*b", pack(nil)},
  {"aaa", "a-b", pack(nil)},
  -- the rest leads with optional items, across captures
  {"x = y, z", "^(.-)%s*(,)%s*", pack(1, 7, "x = y", ",")},
  {"k  :v", "(%w+)(%s*)(:)", pack(1, 4, "k", "  ", ":")},
  {"abc  def", "(%a+)%s*(%a?)(d)", pack(1, 6, "abc", "", "d")},
  {"a.b", "^(.*)(%.?)(b)", pack(1, 3, "a.", "", "b")},
  {"[[x]]", "%[(.-)%]%]", pack(1, 5, "[x")},
  {"  a", "%s*()a", pack(1, 3, "")},
  -- sets tested again while backtracking: more sets than are remembered,
  -- one set text at several places
  {"ab1 cd2;", "^([%a][%a%d]*)[%s]*([%l][%w]*)[%d]*[;]", pack(1, 8, "ab1", "cd2")},
  {"aXbYc", "^([%l]+)[%u]([%l]+)[%u]([%l]+)$", pack(1, 5, "a", "b", "c")},
  {"x_1 y", "([%w_]*)[%w_]%s", pack(1, 4, "x_")},
  {"  ab c  ", "^%s*(.-)%s*$", pack(1, 8, "ab c")},
  {"k = v", "^(%S+)%s+(%S+)%s*$", pack(nil)},
  {"k  v ", "^(%S+)%s+(%S+)%s*$", pack(1, 5, "k", "v")},
  -- the byte after a lone item, and a balance, lead the rest
  {"int f (a) x", "^([%w_][%w_%s]*[%w_])%s*(%b())", pack(1, 9, "int f", "(a)")},
  {"x (a) (b)", "%s*(%b())", pack(2, 5, "(a)")},
  {"ab [c]", "[%w ]*%w%s*(%b[])", pack(1, 6, "[c]")},
  {"aaaa;aab;", "a*b;", pack(6, 9)},
}
for i = 1, getn(expansions) do
  local c = expansions[i]
  same(pack(strfind(c[1], c[2])), c[3], "expansion " .. c[2])
end

-- what a search learns about a pattern's sets and rests is kept for the
-- next searches by the pattern's text: patterns made and freed in turn,
-- which may come where another was, and texts alike up to their last byte
local k = 0
for i = 1, 120 do
  k = k == 6 and 0 or k + 1
  local stop = strchar(33 + k)
  local subject = "ab c" .. stop .. "d!e\"f#g$h%i&j'"
  local at = strfind(subject, stop, 1, 1)
  same(pack(strfind(subject, "^([%w ]-)%s*%" .. stop)), pack(1, at, strsub(subject, 1, at - 1)), "made pattern " .. i)
  same(pack(strfind(subject, "[%" .. stop .. "]")), pack(at, at), "made set " .. i)
  if k == 0 then collectgarbage() end
end
local alike = {
  {"k = v;", "^(.-)%s*;", pack(1, 6, "k = v")},
  {"k = v;", "^(.-)%s*=", pack(1, 3, "k")},
  {"a1b2", "[%a]+[%d]", pack(1, 2)},
  {"a1b2", "[%a]+[%a]", pack(nil)},
  {"x  y", "^(%S+)%s+(%S+)$", pack(1, 4, "x", "y")},
  {"x  y", "^(%S+)%s+(%S+)%s", pack(nil)},
}
for round = 1, 2 do
  for i = 1, getn(alike) do
    local c = alike[i]
    same(pack(strfind(c[1], c[2])), c[3], "alike " .. c[2] .. " " .. round)
  end
end

-- a set's bytes: ranges across the words of the byte set, high bytes,
-- classes and their complements, %z, a set first in an unanchored search
-- over a long subject, and sets that may match nothing at the end
local long = strrep("a", 300)
local bytesets = {
  {"a\31 \33\64@A", "[\31-\33]+", pack(2, 4)},
  {"a\31 \33\64@A", "[^\32-\64]+$", pack(7, 7)},
  {"x\127\128\255y", "[\128-\255]+", pack(3, 4)},
  {"x\0y\0", "[%z]", pack(2, 2)},
  {"x\0y", "[^%z]+$", pack(3, 3)},
  {"ab 12\t", "[^%s%d]+", pack(1, 2)},
  {"ab 12\t", "[%s%d]+$", pack(3, 6)},
  {"", "[%a]*$", pack(1, 0)},
  {"", "^[%w_]-$", pack(1, 0)},
  {"abc", "[%w]*()$", pack(1, 3, "")},
  {"  x", "[%S]", pack(3, 3)},
  {"a]b", "[]%a]+", pack(1, 3)},
  {"a-b", "[%a-]+", pack(1, 3)},
  {"(a(b)c)d", "[%w(]*(%b())", pack(1, 5, "(b)")},
  {"xx;yy;", "([^;]-);$", pack(4, 6, "yy")},
  {long .. ";b", "[;,](%a)", pack(301, 302, "b")},
  {long .. ";b", "[^%a]", pack(301, 301)},
  {strrep(" ", 300) .. "Q", "[%u]+$", pack(301, 301)},
}
for i = 1, getn(bytesets) do
  local c = bytesets[i]
  same(pack(strfind(c[1], c[2])), c[3], "byte set " .. i .. " " .. c[2])
end

-- captures are opened and closed in the frame that meets them: a place
-- that fails gives back the captures as they were before it
local undone = {
  {"abcabd", "(ab)(c?)d", pack(4, 6, "ab", "")},
  {"aab", "(a*)%1b", pack(1, 3, "a")},
  {"a-b-c", "^(.-)%-(.-)$", pack(1, 5, "a", "b-c")},
  {"xyzxyw", "((x)(y))w", pack(4, 6, "xy", "x", "y")},
  {"aabaac", "((a+)(b?))c", pack(4, 6, "aa", "aa", "")},
  {"abab", "(a(b))%1", pack(1, 4, "ab", "b")},
  {"ab", "(a)(x?)(y?)b", pack(1, 2, "a", "", "")},
}
for i = 1, getn(undone) do
  local c = undone[i]
  same(pack(strfind(c[1], c[2])), c[3], "undone " .. c[2])
end
same(pack(gsub("ab ab", "(a)(b?)", "%2%1")), pack("ba ba", 2), "gsub: undone captures")
raises(strfind, {"abab", "(a(b)%1)"}, "invalid capture index", "a back reference to a capture still open")
raises(strfind, {"ab", "(a"}, "unfinished capture", "a capture never closed")

-- the shortcuts keep the errors: too many captures before the first item,
-- a stray `)', and the depth bound reached at an expansion
raises(strfind, {"abc", strrep("(", 33) .. "x"}, "too many captures", "33 captures before the first item")
raises(gsub, {"abc", strrep("(", 33) .. "x", ""}, "too many captures", "gsub: 33 captures first")
raises(strfind, {"abc", ")%a"}, "invalid pattern capture", "stray ) first")
raises(strfind, {"", strrep("a-", 999) .. "b*c"}, "pattern too complex", "depth bound at x*")
raises(strfind, {"", strrep("a-", 999) .. "b-c"}, "pattern too complex", "depth bound at x-")
same(pack(strfind("", strrep("a-", 998) .. "b*c")), pack(nil), "just under the depth bound")
raises(strfind, {"aac", "a*)b"}, "invalid pattern capture", "a close with none open after x*")
raises(strfind, {"ccc", ")b+"}, "invalid pattern capture", "a close with none open first")
raises(strfind, {"aac", strrep("(", 31) .. "a*((b"}, "too many captures", "too many captures after x*")
raises(strfind, {"bb", "^" .. strrep("a-", 998) .. "b*c*d"}, "pattern too complex", "depth bound before x*y")
raises(strfind, {"xyxxx", "[xy]*y)z"}, "invalid pattern capture", "a close with none open after the lead's item")
raises(strfind, {"xyxxx", "[xy]*y" .. strrep("(", 33) .. "z"}, "too many captures", "too many captures after the lead's item")
raises(strfind, {"xyxxx", "[xy]*y%b("}, "unbalanced pattern", "an unbalanced balance after the lead's item")
raises(strfind, {"aab", "[a]*[b]+[c"}, "malformed pattern (missing `]')", "a malformed set reached after sets in use")
-- an x* or x+ whose run ends where it starts goes on in the same call,
-- one level deeper as before
local empty_runs = {
  {"c", strrep("a*", 999), "", pack(1, 0)},
  {"x", strrep("%s*", 999) .. "x", "", pack(1, 1)},
  {"ax", "a+" .. strrep("[%s]*", 996) .. "(x)", "", pack(1, 2, "x")},
  {"c", strrep("a*", 1000), "pattern too complex"},
  {"x", strrep("%s*", 1000) .. "x", "pattern too complex"},
  {"ax", "a+" .. strrep("[%s]*", 997) .. "(x)", "pattern too complex"},
}
for i = 1, getn(empty_runs) do
  local c = empty_runs[i]
  if c[3] == "" then same(pack(strfind(c[1], c[2])), c[4], "empty runs " .. i)
  else raises(strfind, {c[1], c[2]}, c[3], "empty runs " .. i) end
end
same(pack(gsub("xx", strrep("a*", 999), "-")), pack("-x-x-", 3), "gsub: empty runs")
raises(gsub, {"xx", strrep("a*", 1000), "-"}, "pattern too complex", "gsub: empty runs at the bound")

-- format --------------------------------------------------------------------
local long = strrep("x", 150)
local longz = strrep("y", 99) .. "\0z"
local formats = {
  {"%d", {42}, "42"},
  {"%5d", {42}, "   42"},
  {"%-5d|", {42}, "42   |"},
  {"%+d % d", {5, 5}, "+5  5"},
  {"%05.1f", {3.14159}, "003.1"},
  {"%x %X %o", {255, 255, 8}, "ff FF 10"},
  {"%#x", {255}, "0xff"},
  {"%x", {-1}, "ffffffff"},
  {"%x", {4294967301}, "5"},
  {"%u", {-1}, "4294967295"},
  {"%d", {2147483648}, "-2147483648"},
  {"%d %d", {3.9, -3.9}, "3 -3"},
  {"%d", {"10"}, "10"},
  {"%i", {7}, "7"},
  {"%c%c", {72, 105}, "Hi"},
  {"%c", {0}, "\0"},
  {"%3c|", {65}, "  A|"},
  {"%e", {1}, "1.000000e+00"},
  {"%E", {12345.678}, "1.234568E+04"},
  {"%g %g", {0.1, 1e20}, "0.1 1e+20"},
  {"%.3g", {2 / 3}, "0.667"},
  {"%G", {1e-10}, "1E-10"},
  {"%s", {"x"}, "x"},
  {"%s", {12}, "12"},
  {"%5s|%-5s|", {"ab", "cd"}, "   ab|cd   |"},
  {"%.2s", {"abc"}, "ab"},
  {"%5s", {"a\0b"}, "    a"},
  {"%5s", {long}, long},
  {"%s", {longz}, longz},
  {"%.3s", {long}, "xxx"},
  {"%q", {"a\"b\\c\nd\0e\r"}, "\"a\\\"b\\\\c\\\nd\\000e\r\""},
  {"%5q", {"ab"}, "\"ab\""},
  {"100%%", {}, "100%"},
  {"%2$d %d", {1, 2, 3}, "2 3"},
  {"%2$d -> %1$03d", {1, 34}, "34 -> 001"},
  {"%0$s", {}, "%0$s"},
  {"a\0b%d", {1}, "a"},
  {"%s=%d;", {"k", 1}, "k=1;"},
}
for i = 1, getn(formats) do
  local c = formats[i]
  local args = {c[1]}
  for j = 1, getn(c[2]) do args[j + 1] = c[2][j] end
  eq(call(format, args), c[3], "format(" .. show(c[1]) .. ")")
end
eq(strlen(format("%99.99f", 1)), 101, "widest format item")
eq(strlen(format("%99.99f", -1e308)), 410, "widest format item of a huge number")

local ferrors = {
  {{"%100d", 1}, "invalid format (width or precision too long)"},
  {{"%.100f", 1}, "invalid format (width or precision too long)"},
  {{"%-------------------d", 1}, "invalid format (width or precision too long)"},
  {{"%l", 1}, "invalid option in `format'"},
  {{"%"}, "invalid option in `format'"},
  {{"%*d", 1}, "invalid option in `format'"},
  {{"%n", 1}, "invalid option in `format'"},
  {{"%p", 1}, "invalid option in `format'"},
  {{"%d"}, "bad argument #2 to `format' (number expected, got no value)"},
  {{"%s %d", "a", "x"}, "bad argument #3 to `format' (number expected, got string)"},
  {{"%s", {}}, "bad argument #2 to `format' (string expected, got table)"},
  {{}, "bad argument #1 to `format' (string expected, got no value)"},
}
for i = 1, getn(ferrors) do
  raises(format, ferrors[i][1], ferrors[i][2], "format error " .. show(ferrors[i][1][1]))
end

-- building strings in a loop goes through the buffer's merging
local parts = {}
for i = 1, 3000 do parts[i] = format("%05d", i) end
local joined = ""
for i = 1, 3000 do joined = joined .. parts[i] end
eq(strlen(joined), 15000, "concatenation in a loop")
eq(strsub(joined, -5), "03000", "concatenation tail")
eq(strlen(strrep("abc", 100000)), 300000, "long strrep")
