-- Unit checks of the generator's helpers, run by the Lua 4.0 interpreter
-- with the global `scripts` naming the generator scripts in load order.

_checks = {passed = 0, failed = 0}

function check (what, got, want)
 if got == want then
  _checks.passed = _checks.passed + 1
 else
  _checks.failed = _checks.failed + 1
  write(_STDERR, "FAIL " .. what .. "\n  got:  " .. tostring(got) .. "\n  want: " .. tostring(want) .. "\n")
 end
end

-- Shows control characters, so that failures are readable.
function show (s)
 if type(s) ~= "string" then
  return tostring(s)
 end
 return gsub(s, "([%c])", function (c) return format("\\%d", strbyte(c)) end)
end

-- What f writes with write(), as one string.
function captured (f)
 local buf = {s = ""}
 local w = write
 write = function (...)
  local i = 1
  while i <= arg.n do
   if type(arg[i]) == "string" or type(arg[i]) == "number" then
    %buf.s = %buf.s .. arg[i]
   end
   i = i + 1
  end
  return 1
 end
 call(f, {}, "x")
 write = w
 return buf.s
end

-- Load everything but the run sequence.
do
 local rest = (scripts or "") .. "|"
 while rest ~= "" do
  local _, e, file = strfind(rest, "^([^|]*)|")
  if file ~= "" and not strfind(file, "run%.lua$") then
   dofile(file)
  end
  rest = strsub(rest, e + 1)
 end
end

-- The host's helpers for the parse, by their models (the host's helpers
-- are checked against the models in the tool's interpreter).
dofile(helpersmodel)
_parsescan = parsescan_model
_findcontrol = findcontrol_model
_retype = retype_model

-- split and concat
function listtext (t)
 local s = t.n .. ":"
 local i = 1
 while i <= t.n do
  s = s .. "[" .. t[i] .. "]"
  i = i + 1
 end
 return s
end

do
 local cases = {
  {"a,b", ",", "2:[a][b]"},
  {"", ",", "1:[]"},
  {"a,", ",", "2:[a][]"},
  {"a,,b", ",", "3:[a][][b]"},
  {"  a  ,  b  ", ",", "2:[a][b]"},
  {"unsigned  long int", "%s+", "3:[unsigned][long][int]"},
  {"x", "%s*", "1:[x]"},
  {"a \t b", " ", "2:[a][b]"},
  {"a\tb c", " ", "2:[a\tb][c]"},
  {" x @ y ", "@", "2:[x][y]"},
  {"a, ,b", ",", "3:[a][][b]"},
  {",a", ",", "2:[][a]"},
  {"a :: b::c", "::", "3:[a][b][c]"},
 }
 local i = 1
 while cases[i] do
  local c = cases[i]
  check("split " .. c[1], listtext(split(c[1], c[2])), c[3])
  i = i + 1
 end
 -- a plain separator splits as the same separator written as a pattern
 local texts = {"", " ", "a", " a ", "a,b", "a , b", " a,,b ", "a,", ",", ", ,", "a\n,\tb",
  "a b  c", " a\t\tb ", "x@y@", "@", "a::b:c", ":::", "a=1", " = ", "int a=1,b"}
 local seps = {{",", "%,"}, {" ", "% "}, {"@", "%@"}, {"::", "%:%:"}, {"=", "%="}}
 i = 1
 while texts[i] do
  local j = 1
  while seps[j] do
   check("split plain " .. show(texts[i]) .. " at " .. seps[j][1], listtext(split(texts[i], seps[j][1])),
    listtext(split(texts[i], seps[j][2])))
   j = j + 1
  end
  i = i + 1
 end
 local t = {"a", "b", "c"; n = 3}
 check("concat 1..3", concat(t, 1, 3), "a b c")
 check("concat 2..2", concat(t, 2, 2), "b")
 check("concat empty", concat(t, 2, 1), "")
end

-- the output rule
do
 local cases = {
  {{"static int", "griboI_p_f", "(lua_State* gribo_S)"}, "static int griboI_p_f(lua_State* gribo_S)\n"},
  {{"f(", "x"}, "f(x"},
  {{"a,", "b"}, "a,b"},
  {{'"', "b"}, '"b'},
  {{" ", "int"}, "  int"},
  {{"x;", ""}, "x;"},
  {{"a\n", "b;"}, "a\n b;\n"},
  {{1, "x", 2}, "1 x2"},
  {{"{"}, "{\n"},
  {{"a", "~b"}, "a ~b"},
  {{"a", "", "b"}, "a b"},
  {{"f(", "", "x", ")"}, "f(x)\n"},
  {{"", "", "x;"}, "x;\n"},
  {{"", ""}, ""},
  {{"a;", "b"}, "a; b"},
  {{"x", 2, "y;", ""}, "x2 y;"},
 }
 local i = 1
 while cases[i] do
  local c = cases[i]
  _cont = nil
  check("output case " .. i, captured(function () call(output, %c[1]) end), c[2])
  i = i + 1
 end
 _cont = nil
 check("output across calls", captured(function () output("a") output("b") output(";") end), "a b;\n")
 -- what a call leaves decides the blank of the next one
 local calls = {
  {function () output("f(", "") output("x;") end, "f(x;\n"},
  {function () output("a") output("", "") output("b;") end, "a b;\n"},
  {function () output("a", "b;") output("c;") end, "a b;\nc;\n"},
  {function () output("a", "b;", "") output("c;") end, "a b; c;\n"},
  {function () output(" ", "x\n") output("y", "z(") output("w") end, "  x\n y z(w"},
 }
 i = 1
 while calls[i] do
  _cont = nil
  check("output calls " .. i, captured(calls[i][1]), calls[i][2])
  i = i + 1
 end
 _cont = nil
 check("output of eight fragments", captured(function () output("a", "b", "c", "d", "e", "f", "g", "h;") end),
  "a b c d e f g h;\n")
 _cont = nil
 local old = _ERRORMESSAGE
 _ERRORMESSAGE = function (s) end
 check("a ninth fragment is refused", call(output, {"a", "b", "c", "d", "e", "f", "g", "h", "i"}, "x"), nil)
 -- a line of pieces: each count, in order, with the line break after
 local pieces = {" a", "b", "c", "d", "e", "f", ";"}
 local n = 1
 while n <= 7 do
  local t = {n = n}
  local want = ""
  local k = 1
  while k <= n do
   t[k] = pieces[k]
   want = want .. pieces[k]
   k = k + 1
  end
  _cont = "x"
  check("outline of " .. n .. " pieces", captured(function () call(outline, %t) end) .. tostring(_cont), want .. "\nnil")
  n = n + 1
 end
 check("an eighth piece is refused", call(outline, {" a", "b", "c", "d", "e", "f", "g", ";"}, "x"), nil)
 _ERRORMESSAGE = old
 _cont = nil
end

-- the error handler
do
 _curr_code = "  \n  _userdata f(_cstring s);\nnext line"
 check("user error", captured(function () gribo_error("#bad thing") end),
  "\n** gribo: bad thing.\n\nCode being processed:\nvoid* f(char* s);\n\n")
 check("internal error", captured(function () gribo_error("boom") end),
  "\n** gribo internal error: boom.\n\n")
 _curr_code = "\n\n  no line break"
 check("code without line break", captured(function () gribo_error("#e") end),
  "\n** gribo: e.\n\nCode being processed:\nno line break\n")
 -- a span of a text: only the part from the start to the end is shown
 _curr_code = {"int a;\n  int b;\nint c;\n", 8, 16}
 check("code as a span", captured(function () gribo_error("#e") end),
  "\n** gribo: e.\n\nCode being processed:\nint b;\n\n")
 _curr_code = {"int a;\n  int b;", 8, 15}
 check("span to the end without line break", captured(function () gribo_error("#e") end),
  "\n** gribo: e.\n\nCode being processed:\nint b;\n")
 _curr_code = nil
 check("user error without code", captured(function () gribo_error("#e") end), "\n** gribo: e.\n\n")
end

-- A package with nested containers, built without parsing.
function container (class, name, parent)
 local t = _Container({name = name})
 t._base = class
 if parent then
  push(parent)
  append(t)
 end
 return t
end

-- typedef resolution, user types, tags
do
 local p = _Package(_Container({name = "p"}))
 local m = container(classModule, "m", p)
 local inner = container(classModule, "inner", m)
 push(p)
 Typedef("const int cint")
 Typedef("unsigned long int ulong")
 Typedef("B A")
 Typedef("A B")
 Typedef("struct X X")
 push(m)
 Typedef("cint myint")
 Typedef("Point pt")
 push(inner)
 Typedef("double cint")
 local cases = {
  -- container, name, modifiers, type
  {p, "cint", " const", "int"},
  {p, "ulong", " unsigned long", "int"},
  {p, "X", " struct", "X"},
  {p, "plain", "", "plain"},
  {m, "myint", " const ", "int"},
  {inner, "cint", " ", "double"},
  {inner, "myint", "  ", "double"},
  {p, "myint", "", "myint"},
 }
 local i = 1
 while cases[i] do
  local c = cases[i]
  push(c[1])
  local mods, t = findtypedef(c[2])
  check("findtypedef " .. c[1].name .. " " .. c[2], mods .. "|" .. t, c[3] .. "|" .. c[4])
  i = i + 1
 end
 push(p)
 check("istypedef outer", istypedef("myint"), nil)
 push(inner)
 check("istypedef inner", istypedef("pt"), 1)
 push(p)
 local msg = {}
 local old = _ERRORMESSAGE
 _ERRORMESSAGE = function (s) %msg.s = s end
 check("typedef cycle stops", call(findtypedef, {"A"}, "x"), nil)
 _ERRORMESSAGE = old
 _typedef_busy = {}
 check("typedef cycle message", msg.s, "#typedef cycle: type 'A' refers to itself")

 -- answers remembered by the lookup follow later typedefs and containers:
 -- the first typedef of a name wins, a later one elsewhere hides it, a new
 -- container sees what encloses it
 push(m)
 check("before a later typedef", format("%s|%s", findtypedef("late")), "|late")
 check("not yet a typedef", istypedef("late"), nil)
 check("not yet basic", isbasic("late"), nil)
 Typedef("short late")
 Typedef("double late")
 check("after a later typedef", format("%s|%s", findtypedef("late")), " |short")
 check("now a typedef", istypedef("late"), 1)
 check("now basic", isbasic("late"), "number")
 push(inner)
 check("inner sees the later typedef", format("%s|%s", findtypedef("late")), " |short")
 Typedef("float late")
 check("inner hides it", format("%s|%s", findtypedef("late")), " |float")
 check("inner: its kind", isbasic("late"), "number")
 check("inner: a basic name", isbasic("int8_t"), "number")
 Typedef("Point int8_t")
 check("inner: a basic name hidden by a user type", isbasic("int8_t"), nil)
 local newer = container(classModule, "newer", m)
 push(newer)
 check("a new container sees its parent's", format("%s|%s", findtypedef("late")), " |short")
 check("a new container: basic", isbasic("late"), "number")

 push(m)
 local t, tag = tagvar("pt")
 check("tagvar through typedef", t .. "|" .. tag, 'Point|gribo_tag(gribo_S,"Point")')
 check("tagvar registers", _usertype.Point, "Point")
 t, tag = tagvar("Point", "const")
 check("tagvar const", t .. "|" .. tag, 'const Point|gribo_tag(gribo_S,"const Point")')
 t, tag = tagvar("Point", "")
 check("tagvar empty string is not const", t, "Point")
 t, tag = tagvar("myint", 1)
 check("tagvar basic ignores const", t .. "|" .. tag, "int|LUA_TNUMBER")
 t, tag = tagvar("void")
 check("tagvar void", t .. "|" .. tag, "void|0")
 check("isbasic string", format("%s|%s", isbasic("_cstring")), "string|const char*")
 check("isbasic value", isbasic("LUA_VALUE"), "value")
 check("isbasic user type", isbasic("Point"), nil)
 check("regtype basic", regtype("double") and _usertype.double, nil)
 _usertype = {}

 -- overload numbers and C names
 local f = {name = "f", lname = "g"}
 settag(f, gribo_tag)
 f._base = classFeature
 push(inner)
 append(f)
 check("cfuncname", f:cfuncname("griboI"), "griboI_p_m_inner_g")
 check("overload 00", inner:overload("g"), "00")
 check("overload 01", inner:overload("g"), "01")
 check("overload elsewhere", m:overload("g"), "00")
 local k = 2
 while k <= 99 do
  inner:overload("g")
  k = k + 1
 end
 check("overload 100", inner:overload("g"), "100")
 classContainer.curr = nil
end

-- typedefs: a text whose words before the name came before (they are
-- remembered) gives what a first one gives, a text that fails fails again,
-- and a memo emptied at every new text changes nothing
do
 local p = _Package(_Container({name = "p"}))
 push(p)
 local msg = {}
 local old = _ERRORMESSAGE
 _ERRORMESSAGE = function (s) %msg.s = s end
 local macro = "#invalid typedef: 'Byte FAR' is not one type (remove the macro)"
 local cases = {
  {"unsigned long int a", "a|int|unsigned long"},
  {"unsigned  long\tint\nb", "b|int|unsigned long"},
  {"unsigned long int c", "c|int|unsigned long"},
  {"int d", "d|int|"},
  {"int  e", "e|int|"},
  {"int d2", "d2|int|"},
  {"struct X X", "X|X|struct"},
  {"f", "f||"},
  {"Byte FAR g", macro},
  {"Byte FAR h", macro},
  {"const Byte i", "i|Byte|const"},
 }
 local limit = _TYPEDEF_HEADS
 local round = 1
 while round <= 2 do
  local i = 1
  while cases[i] do
   msg.s = nil
   local t = call(Typedef, {cases[i][1]}, "x")
   local got = msg.s
   if t then
    got = t.utype .. "|" .. t.type .. "|" .. t.mod
   end
   check("typedef " .. show(cases[i][1]) .. " (memo of " .. _TYPEDEF_HEADS .. ")", got, cases[i][2])
   i = i + 1
  end
  _TYPEDEF_HEADS = 1
  _typedef_heads = 1
  round = round + 1
 end
 _TYPEDEF_HEADS = limit
 _ERRORMESSAGE = old
 classContainer.curr = nil
end

-- the walk memo: functions of ever new result types keep at most its
-- bound of types in tags and results, and answers after it was emptied
-- are those of a first walk
function memotypes (memo)
 local n = 0
 local name, level = next(memo.tags, nil)
 while name do
  n = n + 1
  name, level = next(memo.tags, name)
 end
 name, level = next(memo.results, nil)
 while name do
  n = n + 1
  name, level = next(memo.results, name)
 end
 return n
end

do
 local p = _Package(_Container({name = "p"}))
 push(p)
 local most, i, memo = 0, 1, nil
 while i <= 3 * _WALK_MEMO_TYPES do
  local f = Function("S" .. i .. "* f" .. i, "(int a)", "")
  classFunction.decltag(f)
  local texts = classFunction.resulttexts(f)
  if i == 1 or i == 3 * _WALK_MEMO_TYPES then
   check("result texts of S" .. i, texts[1], "  S" .. i .. "* griboI_ret = (S" .. i .. "*) ")
  end
  memo = walkmemo()
  if memo then most = max(most, memotypes(memo)) end
  i = i + 1
 end
 check("walk memo made", memo ~= nil, 1)
 check("types in the walk memo at most " .. _WALK_MEMO_TYPES, most <= _WALK_MEMO_TYPES, 1)
 local f = Function("S1* g", "(S2 a)", "")
 classFunction.decltag(f)
 check("tag after the memo was emptied", f.tag .. " " .. f.args[1].tag,
  'gribo_tag(gribo_S,"S1") gribo_tag(gribo_S,"S2")')
 classContainer.curr = nil
end

-- trim: white space of every kind at either end
do
 local cases = {
  {"", ""}, {" \t\n", ""}, {"a", "a"}, {"a b", "a b"}, {"  a b  ", "a b"},
  {"\na\t", "a"}, {"\011x\r", "x"}, {"x\f", "x"}, {"\012x", "x"},
 }
 local i = 1
 while cases[i] do
  check("trim " .. show(cases[i][1]), trim(cases[i][1]), cases[i][2])
  i = i + 1
 end
end

-- the parse loop's dispatch
do
 -- what a pattern's match can start with
 local start = function (p)
  local first, word = _parse_start(p)
  if not first then
   return "unknown"
  end
  local codes = ""
  local b = 0
  while b <= 255 do
   if first[b] then
    codes = codes .. strchar(b)
   end
   b = b + 1
  end
  return show(codes) .. "|" .. (word or "")
 end
 local cases = {
  {"^%s*module%s%s*x", "m|module"},
  {"^%s*(%b\001\002)", "\\1|"},
  {"^%s*%$(.-\n)", "$|"},
  {"^%s*#define%s", "#|"},
  {"^%s*class%s*([_%w]*)", "c|class"},
  {"^%s*ab?c", "a|a"},
  {"^%s*([~_%d])", "0123456789_~|"},
  {"^%s*[][]x", "[]|"},
  {"^%s*[^%w_]", "unknown"},
  {"^%s*c?x", "unknown"},
  {"^%s*[ab]*x", "unknown"},
  {"^%s*.x", "unknown"},
  {"^%s*[%s_]x", "unknown"},
  {"^x", "unknown"},
  {"%s*x", "unknown"},
 }
 local i = 1
 while cases[i] do
  check("parse start " .. show(cases[i][1]), start(cases[i][1]), cases[i][2])
  i = i + 1
 end

 -- every pattern that matches a text is tried there, so the first that
 -- matches is the one the whole list gives (each text with a new list, so
 -- that no text gets what the list cached for another; a step starts
 -- within its text); a form with ahead matches only where that character
 -- ends the run, and one with within only where its word starts in it
 local alts = _parse_alternatives()
 local dispatched = function (text)
  local tried, runend, after = _parse_tried(_parse_alternatives(), text, 1)
  local first, firsttried
  local j = 1
  while %alts[j] do
   local alt = %alts[j]
   if strfind(text, alt[1]) then
    first = first or alt[1]
    local k = 1
    while tried[k] and tried[k][1] ~= alt[1] do
     k = k + 1
    end
    check("tried " .. show(text) .. " " .. alt[1], tried[k] ~= nil, 1)
    if alt.ahead then
     check("ahead " .. show(text) .. " " .. alt[1], after, alt.ahead)
    end
    if alt.within then
     local at = strfind(text, _PARSE_WITHIN, 1, 1)
     check("within " .. show(text) .. " " .. alt[1], at and at + strlen(_PARSE_WITHIN) - 1 <= runend, 1)
    end
   end
   j = j + 1
  end
  j = 1
  while tried[j] and not firsttried do
   if strfind(text, tried[j][1]) then
    firsttried = tried[j][1]
   end
   j = j + 1
  end
  check("first match " .. show(text), firsttried, first)
 end
 local texts = {
  "module m { int a; }", "namespace n { int a; }", "#define A 1\n", "enum { A };",
  "enum class E { A };", "enum struct E { A };", "enumx { A };", "enum E f (int a);",
  "typedef enum { A } E;", "typedef int f (int a);", "typedef int t;",
  "typedef struct { int a; } S;", "typedef struct S S;", "int operator+ (A a);",
  "int f (int a);", "int f (int a) = 0;", "~A ();", "A (int a) { }", "a (int b);",
  "class A { int b; };", "classA { int b; };", "class A;", "struct S;",
  "struct S : public B { int a; };", "structure s;", "moduleX (int a);", "int a;",
  "int a[4];", "_x y;", "\001x = 1\002", "$verbatim\n", "  \n\011 int a;", "  ",
  "-x;", "(int) a;", "unsigned long int* f@g (char* s) const;", "A& operator= (const A& a);",
  "~A () { }", "T& f ();", "int (*f) (int a);", "bool operator== (const A& b) const;",
  "A *operator-> ();", "int operatorx;", "const char* name (); int operator+ (A a);",
  "enum \t\n class E { A };", "enumclass E { A };", "enum classy { A };", "enum class;",
  "enum\nstruct S { A } s;", "typedef  enum{ A } E;", "typedef enumeration e;", "typedef\tstruct {} S;",
  "typedef structs s;", "typedefenum x;", "enum class", "enum ", "typedef struct",
 }
 i = 1
 while texts[i] do
  dispatched(texts[i])
  i = i + 1
 end
 -- texts of the words of the forms, white space and marks in any order
 local tokens = {"enum", "class", "struct", "typedef", "module", "namespace", "operator", "int",
  "x", "e", " ", "  ", "\n", "\t", "(", ")", "{", "}", ";", "*", "&", "~", "@", "=", "0", "#define ",
  "$", "[", "]", ":", ","}
 randomseed(5)
 i = 1
 while i <= 3000 do
  dispatched(randomtext(tokens, 8, random))
  i = i + 1
 end
 check("dispatch skips", getn(_parse_tried(alts, "$x\n", 1)), 1)

 -- forms whose patterns replaced slower ones match where those matched,
 -- with the same ends and captures, and nowhere else
 local replaced = {
  {"typedef", "^%s*typedef%s%s*(.-)%s*;%s*"},
  {"define", "^%s*#define%s%s*([^%s]*)[^\n]*\n%s*"},
  {"verbatim line", "^%s*%$(.-\n)"},
 }
 local forms = {}
 i = 1
 while _parse_forms[i] do
  forms[_parse_forms[i].name] = _parse_forms[i]
  i = i + 1
 end
 local pieces = {"typedef", "#define", "$", "int", "x", "a@b", " ", "  ", "\t", "\n", "\r", "\v", ";", ";;",
  "*", "{", "}", "(", "\001", "\233"}
 local newmatch = function (form, text)
  local j = 1
  while form[j] do
   local b, e, c = strfind(text, form[j][1])
   if b then
    return b, e, c
   end
   j = j + 1
  end
 end
 i = 1
 while i <= 4000 do
  local text = randomtext(pieces, 10, random)
  local k = 1
  while replaced[k] do
   local b, e, c = strfind(text, replaced[k][2])
   local nb, ne, nc = newmatch(forms[replaced[k][1]], text)
   if nb ~= b or ne ~= e or nc ~= c then
    check(replaced[k][1] .. " form on " .. show(text), show(nb) .. " " .. show(ne) .. " " .. show(nc),
     show(b) .. " " .. show(e) .. " " .. show(c))
   end
   k = k + 1
  end
  i = i + 1
 end

 -- the word's place is kept from step to step of one text: before the
 -- run that holds it, in it, after it, and in a text without it
 local text = "int a; int operator+ (A a); A operator- (); int b;"
 local steps = {{text, 1, nil}, {text, 7, 1}, {text, 28, 1}, {text, 42, nil}, {"int a;", 1, nil}}
 local state = _parse_state
 i = 1
 while steps[i] do
  if i == 1 or steps[i][1] ~= steps[i - 1][1] then
   _parse_state = {}
   _parse_enter(_parse_state, steps[i][1], 0)
  end
  local _, runend = _parse_tried(alts, steps[i][1], steps[i][2])
  check("within at " .. steps[i][2] .. " of " .. show(steps[i][1]), _parse_within(steps[i][1], steps[i][2], runend),
   steps[i][3])
  i = i + 1
 end
 _parse_state = state
end

-- enumerations: values dropped, empty entries skipped
do
 local p = _Package(_Container({name = "p"}))
 push(p)
 local cases = {
  {"{ A, B@b = 3, }", "A/A B/b "},
  {"{}", ""},
  {"{ , X }", "X/X "},
  -- white space of every kind around the pieces; a second "@" ends the
  -- Lua name, and an "@" without one gives an empty Lua name
  {"{\n A\011,\tB @ b @ c , C@ }", "A/A B/b C/ "},
  -- no name before "=" or "@"; an "@" after "=" belongs to the value
  {"{ @x, = 2, D = y@z, E@e=1 }", "D/D E/e "},
  {"{ A B = 1, C }", "A B/A B C/C "},
  -- braces in a value are skipped up to the next comma; braces in a
  -- name are kept, as commas cut them
  {"{ A = {1}, B }", "A/A B/B "},
  {"{ A = {1, 2}, B }", "A/A 2}/2} B/B "},
  {"{ A{, B} }", "A{/A{ B}/B} "},
 }
 local i = 1
 while cases[i] do
  local e = Enumerate(cases[i][1])
  local s = ""
  local j = 1
  while j <= e.n do
   s = s .. e[j] .. "/" .. e.lnames[j] .. " "
   j = j + 1
  end
  check("enumerate " .. show(cases[i][1]), s, cases[i][2])
  i = i + 1
 end
 -- the one-pass parse cuts every body as split does (_enumentries): all
 -- bodies of up to four characters between the braces
 local chars = {" ", "\t", "A", "b", ",", "=", "@", "{", "}"}
 local listed = function (t)
  local s = t.n .. ":"
  local j = 1
  while j <= t.n do
   s = s .. t[j] .. "/" .. t.lnames[j] .. " "
   j = j + 1
  end
  return s
 end
 local bodies, differ = {""}, 0
 local len = 1
 while len <= 4 do
  local longer = {}
  local j = 1
  while bodies[j] do
   local k = 1
   while chars[k] do
    local b = bodies[j] .. chars[k]
    tinsert(longer, b)
    if listed(Enumerate("{" .. b .. "}")) ~= listed(_enumentries("{" .. b .. "}")) then
     if differ == 0 then
      check("enumerate cuts as split " .. show(b), listed(Enumerate("{" .. b .. "}")),
       listed(_enumentries("{" .. b .. "}")))
     end
     differ = differ + 1
    end
    k = k + 1
   end
   j = j + 1
  end
  bodies = longer
  len = len + 1
 end
 check("short bodies that enumerate cuts otherwise than split", differ, 0)
 -- the lines of an enumeration are written in groups, each joined two at a
 -- time after its first: none is lost or doubled at a group's or a pair's
 -- edge
 local sizes = {1, 2, 3, 4, 15, 16, 17, 18, 33}
 local k = 1
 while sizes[k] do
  local body = "{"
  local want, unset = "", ""
  i = 1
  while i <= sizes[k] do
   body = body .. " V" .. i .. "@v" .. i .. ","
   want = want .. ' gribo_constant(gribo_S,NULL,"v' .. i .. '",V' .. i .. ');\n'
   unset = unset .. ' lua_pushnil(gribo_S); lua_setglobal(gribo_S,"v' .. i .. '");\n'
   i = i + 1
  end
  local e = Enumerate(body .. "}")
  check("enumerate: registration of " .. sizes[k] .. " values", captured(function () %e:register() end), want)
  check("enumerate: unregistration of " .. sizes[k] .. " values", captured(function () %e:unregister() end), unset)
  k = k + 1
 end
 classContainer.curr = nil
end

-- defines: the name and the Lua name after "@", each trimmed; a second
-- "@" ends the Lua name
do
 local p = _Package(_Container({name = "p"}))
 push(p)
 local cases = {
  {"A", "A/A"}, {"A@a", "A/a"}, {" A\t@ a\011", "A/a"}, {"A@a@b", "A/a"}, {"A @ a b @", "A/a b"}, {"A@", "A/"},
  {"A@@", "A/"}, {"A@ a", "A/a"}, {"A\t@a", "A/a"},
 }
 local i = 1
 while cases[i] do
  local d = Define(cases[i][1])
  check("define " .. show(cases[i][1]), d.name .. "/" .. d.lname, cases[i][2])
  i = i + 1
 end
 classContainer.curr = nil
end

-- preprocessing, step by step
do
 local cases = {
  {"verbatim lines keep their comments", "$a // b\n// c", "\n$a // b\n"},
  {"code blocks are left alone", "$[\n-- x // y /* z */\n$]", "\n\001\n-- x // y /* z */\002\011"},
  {"verbatim inside a code block", "$[\n$x\n$]", "\n\001\n$x\002\011"},
  {"line comments", "int a; // c\nint b;", "\nint a; \nint b;"},
  {"nested block comments", "a /* x /* y */ z */ b", "\na  b"},
  {"unclosed block comment", "a /* x", "\na /* x"},
  -- a removed line break leaves a line mark (\011), so lines keep their numbers
  {"block comment over lines", "a /* x\ny\n */ b\nc", "\na \011\011 b\nc"},
  {"unclosed comments, one closed", "/* a /* b\n */ c /*", "\n/* a \011 c /*"},
  {"code block after empty lines", "a\n\n\n$[\nx\n$]\nb", "\na\011\011\n\001\nx\002\011\nb"},
  {"renaming mark", "f @\tg", "\nf@g"},
  {"inline at a line start", "#define A\ninline int f();", "\n#define A\011 int f();"},
  {"keyword endings", "myinline x; extern int y; virtual  z;", "\nmy x; int y;  z;"},
  {"access label", "public: int a;", "\n int a;"},
  {"const char*", "const char* s", "\nconst _cstring  s"},
  {"unsigned char *", "unsigned char *p", "\nunsigned _cstring p"},
  {"void **", "void ** p", "\n_userdata * p"},
  {"identifiers ending in void or char", "avoid* a; xchar* b;", "\navoid* a; xchar* b;"},
  {"placeholder-like text", "$[\nx = '$7$ $[9]$'\n$]", "\n\001\nx = '$7$ $[9]$'\002\011"},
  -- with a verbatim line and a code block set aside: their numbers are
  -- not those of the text
  {"placeholder-like text beside placeholders", "$v\n#define A \"$1$ $[1]$\"\n$[\nx = '$1$ $01$ $[1]$'\n$]",
   "\n$v\n#define A \"$1$ $[1]$\"\n\001\nx = '$1$ $01$ $[1]$'\002\011"},
  {"pointers in a row", "f(void*void*, char*, char *);", "\nf(_userdata _userdata , _cstring , _cstring );"},
 }
 local i = 1
 while cases[i] do
  local c = cases[i]
  local p = _Package(_Container({name = "t", code = c[2]}))
  p:preprocess()
  check("preprocess: " .. c[1], show(p.code), show(c[3]))
  i = i + 1
 end
end

-- masking and cleaning
do
 check("mask order", show(mask("\\\\'\\'\"[[]]--")), show("\014\001\006\002\003\004\005"))
 check("unmask", unmask(mask("a\\\\'\\' \"x\" [[--]]")), "a\\\\'\\' \"x\" [[--]]")
 local cases = {
  {"blanks and comments", "a  =\t1  -- one\n\t-- two\n  b = 2", "a = 1\n\nb = 2"},
  {"string with two blanks", "s = 'x  y\tz'", "s = 'x y z'"},
  {"long string lines", "s = [[ a  \n   b ]]", "s = [[ a\nb ]]"},
  {"comment marker inside strings", "s = \"a--b\" .. 'c--d' .. [[e--f]]", "s = \"a--b\" .. 'c--d' .. [[e--f]]"},
  {"escaped quotes", "s = 'it\\'s' -- c\nt = \"\\\"\"", "s = 'it\\'s'\nt = \"\\\"\""},
  {"escaped backslash at the end", "s = '\\\\' -- c\nt = \"\\\\\" -- d", "s = '\\\\'\nt = \"\\\\\" "},
  {"nested brackets in an index", "t = {} t[a[1]] = 1", "t = {} t[a[1]] = 1"},
  {"nested long strings", "s = [[a [[b]] -- c]] -- d", "s = [[a [[b]] -- c]] "},
  {"last line ends in a comment", "x = 1 -- done", "x = 1 "},
 }
 local i = 1
 while cases[i] do
  local c = cases[i]
  check("clean: " .. c[1], show(clean(c[2])), show(c[3]))
  i = i + 1
 end
 local old = _ERRORMESSAGE
 _ERRORMESSAGE = function () end
 check("clean: syntax error", clean("x = = 1"), nil)
 _ERRORMESSAGE = old
 local injected = {
  "end, setglobal('pwned', 1), function ()",
  "end, _ERRORMESSAGE('x'), setglobal('pwned', 1), function ()",
 }
 i = 1
 while injected[i] do
  captured(function () clean(%injected[%i]) end)
  check("clean: code closing the function runs nothing " .. i, pwned, nil)
  i = i + 1
 end
 _ERRORMESSAGE = gribo_error
end

-- constructs met again: known by digest and place, compared by text; a
-- digest that every text of one length shares makes each new text collide
do
 local code = "\nint a;\nint bb;\n int a; \nint bc;\nint bb;\ntypedef int t;\ntypedef int t;\n" ..
  "typedef int *p;\ntypedef int *p;\nint bc;\n"
 _where_package = {package = {code = code}}
 -- a digest set as the host's, whose digest is the length of the text
 local set, mark = _digestset, _digestmark
 _digestset = function () return {} end
 _digestmark = function (set, s, b, e, at)
  local from = strfind(s, "%S", b)
  local to = e
  if not from or from > e then
   from = e + 1
  end
  while to >= from and strfind(strsub(s, to, to), "%s") do
   to = to - 1
  end
  local d = to - from + 1
  if set[d] then
   return set[d], from, to
  end
  set[d] = at + from - b
 end
 local c = _Container({})
 local state = _parse_state
 _parse_state = {}
 _parse_enter(_parse_state, code, 0)
 local cases = {
  {"first", "Variable", "\nint a;", nil},
  {"first of another text", "Variable", "\nint bb;", nil},
  {"again, in other white space", "Variable", "\n int a; ", 1},
  {"a new text of the same digest", "Variable", "\nint bc;", nil},
  {"a text met again whose digest another holds", "Variable", "\nint bb;", 1},
  {"a typedef", "Typedef", "\ntypedef int t;", nil},
  {"a typedef again changes nothing and is not kept", "Typedef", "\ntypedef int t;", nil},
  {"a pointer typedef", "Typedef", "\ntypedef int *p;", nil},
  {"a pointer typedef again (it warns)", "Typedef", "\ntypedef int *p;", 1},
  {"a colliding text met again", "Variable", "\nint bc;", 1},
 }
 local from = 1
 local i = 1
 while cases[i] do
  local t = cases[i]
  local b, e = strfind(code, t[3], from, 1)
  check("seen: " .. t[1], c:seen(t[2], code, b, e, nil, b), t[4])
  from = e + 1
  i = i + 1
 end
 _digestset, _digestmark = set, mark
 _parse_state = state
 _where_package = nil
end

-- streamed walks: a walk that fails stops for later constructs while the
-- walks before it go on, and the kept errors come in the order of the
-- walks; sections are temporary files of the I/O library here
do
 _section = function ()
  local name = tmpname()
  local h = openfile(name, "w+")
  remove(name)
  return h
 end
 _copysection = function (from, to)
  seek(from, "set")
  write(to, read(from, "*a"))
  return 1
 end
 _ran = {n = 0}
 function _testwalk (op)
  return function (self)
   tinsert(_ran, self.name .. "." .. %op)
   if self.writes and %op == "unregister" then
    call(write, self.writes)
   end
   if self.outwrites == %op then
    outwrite(self.name)
   end
   if self.fail == %op then
    if self.nomsg then
     error()
    end
    error("#" .. self.name .. " failed in " .. %op)
   end
  end
 end
 -- features: {name, walk that fails; nomsg, writes}; with shared set,
 -- the features are of one class that holds the walks
 function _teststream (features)
  _ran = {n = 0}
  local p = _Package(_Container({name = "t"}))
  _stream = _Stream(1)
  _stream.package = p
  local class = {}
  local i = 1
  while features[i] do
   local f = {name = features[i][1], fail = features[i][2], nomsg = features[i].nomsg, writes = features[i].writes,
    outwrites = features[i].outwrites}
   local ops = f
   if features.shared then
    f._base = class
    ops = class
   end
   foreach(_walks, function (_, w)
    if type(w) == "table" then
     %ops[w.op] = _testwalk(w.op)
    end
   end)
   p:append(f)
   i = i + 1
  end
  _streamfeatures(p)
  return _join(_ran)
 end
 function _testraise (f, a)
  _testmsg = nil
  _cont = "\n"
  captured(function ()
   call(%f, {%a}, "x", function (m) _testmsg = m end)
  end)
  return _testmsg
 end
 local ran = _teststream({{"a", "supcode"}, {"b", "decltag"}, {"c"}})
 check("streamed walks: after a failed tag walk nothing runs", ran,
  "a.decltaga.preamblea.supcodeb.decltag")
 check("streamed walks: the tag walk's error first", _testraise(_streamraise, 1), "#b failed in decltag")
 ran = _teststream({{"a", "register"}, {"b", "supcode"}, {"c"}})
 check("streamed walks: the walks before a failed one go on", ran,
  "a.decltaga.preamblea.supcodea.registerb.decltagb.preambleb.supcodec.decltagc.preamble")
 check("streamed walks: no tag walk error", _testraise(_streamraise, 1), nil)
 check("streamed walks: the support code's error after its section", _testraise(_streamcopy, 3),
  "#b failed in supcode")
 check("streamed walks: then the registration's", _testraise(_streamraise, 4), "#a failed in register")
 ran = _teststream({{"a"}, {"b", "supcode"}, {"c"}, {"d", "preamble"}, {"e"}; shared = 1})
 check("streamed walks: a failed walk stops for later features of the class", ran,
  "a.decltaga.preamblea.supcodea.registera.unregisterb.decltagb.preambleb.supcode" ..
  "c.decltagc.preambled.decltagd.preamblee.decltag")
 -- an error without a message ends the run at once: no later construct
 -- is walked and nothing is kept for the walk
 local ended = {}
 captured(function ()
  %ended.yes = not call(_teststream, {{{"a"}, {"b", "supcode"; nomsg = 1}, {"c"}}}, "x", function () end)
 end)
 check("streamed walks: an error without message ends the run", ended.yes and _join(_ran),
  "a.decltaga.preamblea.supcodea.registera.unregisterb.decltagb.preambleb.supcode")
 check("streamed walks: no error kept for it", _stream.errors[3], nil)
 -- the close function's walk tells whether it wrote; its watched write
 -- passes up to eight values on and refuses a ninth
 _teststream({{"a"}, {"b"}})
 check("streamed walks: a close walk that writes nothing", _stream.written, nil)
 _teststream({{"a"; writes = {"x", "y", "z", "1", "2", "3", "4", "5"}}, {"b"; writes = {"w"}}})
 check("streamed walks: a close walk that writes", _stream.written, 1)
 check("streamed walks: the watched write passes its values on", captured(function ()
  _cont = nil
  _streamcopy(5)
 end), "xyz12345w")
 ran = _teststream({{"a"; writes = {"1", "2", "3", "4", "5", "6", "7", "8", "9"}}, {"b"}})
 check("streamed walks: a watched write of nine values", _stream.errors[5],
  "the watched write takes at most eight values")
 check("streamed walks: the other walks go on after it", ran,
  "a.decltaga.preamblea.supcodea.registera.unregisterb.decltagb.preambleb.supcodeb.register")
 -- a section's failed write names the temporary file, the frame's the output
 local section = _section
 _section = function ()
  local name = tmpname()
  local h = openfile(name, "w")
  closefile(h)
  h = openfile(name, "r")
  remove(name)
  return h
 end
 _outname = "out.c"
 ran = _teststream({{"a"; outwrites = "register"}, {"b"}})
 check("streamed walks: a failed write to a section", _stream.errors[4], "#Bad file descriptor: temporary file")
 check("streamed walks: the output's name comes back", _outname, "out.c")
 local frame = {}
 _OUTPUT = _section()
 call(outwrite, {"x"}, "x", function (m) %frame.msg = m end)
 closefile(_OUTPUT)
 check("streamed walks: a failed write once the walks are done", frame.msg, "#Bad file descriptor: out.c")
 _OUTPUT, _outname, _section = _STDOUT, nil, section
 _stream = nil
 _section = nil
 _copysection = nil
end

print(_checks.passed .. " passed, " .. _checks.failed .. " failed")
if _checks.failed > 0 then
 exit(1)
end
