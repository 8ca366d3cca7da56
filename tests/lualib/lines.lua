-- Line information of code that spans lines: each instruction carries the
-- line where its code is read. Seen through getinfo(..., "l").currentline,
-- the line of run-time errors and the line hook.

-- mark() records the line its caller is at
MARKS = ""
function mark(...)
  MARKS = MARKS .. " " .. getinfo(2, "l").currentline
  return 1
end

-- Lines the hook reports in CASE, then the marks and the line of the first
-- error. Each case's code is the body of CASE, starting on line 1, and its
-- `end' is on the line after the code.
function trace(code)
  MARKS = ""
  local ok = dostring("function CASE() " .. code .. "\nend", "=case")
  if not ok then return "does not compile" end
  HOOKED = ""
  ERRLINE = nil
  setlinehook(function(l)
    if getinfo(2, "S").source == "=case" then HOOKED = HOOKED .. " " .. l end
  end)
  call(CASE, {}, "x", function() ERRLINE = getinfo(2, "l").currentline end)
  setlinehook()
  return strsub(HOOKED, 2), strsub(MARKS, 2), ERRLINE
end

local cases = {
  -- code, lines of the hook, marks, line of the error
  {"mark(1,\n 2)", "1 2 3", "2"},
  {"nofunc(1,\n 2)", "1 2", "", 2},
  {"local o = {m = mark}\no:m(\n 1)", "1 2 3 4", "3"},
  {"local o = {m = mark}\no\n:m()", "1 3 4", "3"},
  {"local t = {\n 1,\n mark();\n x = mark()\n}", "1 2 3 4 6", "3 4"},
  {"local t = {\n 1,\n nil .. 1\n}", "1 2 3", "", 3},
  {"local a = 1 +\n mark()", "1 2 3", "2"},
  {"local a = 1 +\n nil", "1 2", "", 2},
  {"local a = nil\n + 1", "2", "", 2},
  {"local a = 'x'\n .. mark()", "2 3", "2"},
  {"local a = 'x' ..\n nil ..\n 'y'", "1 2 3", "", 3},
  {"local a = nil or\n mark()", "1 2 3", "2"},
  {"local a = 1 <\n nil", "1 2", "", 2},
  {"local t = {}\nlocal v = t.a\n .b", "1 2 3", "", 3},
  {"for i = 1,\n 2 do\n mark()\nend", "1 2 3 3 5", "3 3"},
  {"for k, v in {1} do\n mark()\nend", "1 2 4", "2"},
  {"for i = 1, nil do\nend", "1", "", 1},
  {"local i = 0\nwhile i < 2 do\n i = i + 1\nend", "1 2 3 2 3 2 5", ""},
  {"local x = 1\nwhile x ==\n 1 do\n x = mark() + 1\nend", "1 2 3 4 2 3 6", "4"},
  {"repeat\n mark()\nuntil mark()", "2 3 4", "2 3"},
  {"if nil then\n mark()\nelseif mark() then\n mark()\nelse\n mark()\nend", "1 3 4 8", "3 4"},
  {"if nil then\nelseif nil +\n 1 then end", "1 2 3", "", 3},
  {"return 1,\n mark(),\n 3", "1 2 3", "2"},
  {"return 1,\n nil + 1", "1 2", "", 2},
  {"call(function()\n mark()\nend, {})", "1 3 2 3 4", "2"},
  {"mark(function()\nend,\n 1)", "1 2 3 4", "3"},
  {"local x = 1\nlocal y = x\nlocal z = y", "1 2 3 4", ""},
}
for i = 1, getn(cases) do
  local c = cases[i]
  local hooked, marks, errline = trace(c[1])
  eq(hooked, c[2], "line hook over " .. show(c[1]))
  eq(marks, c[3], "currentline in " .. show(c[1]))
  eq(errline, c[4], "error line of " .. show(c[1]))
end

-- The example of a function with a loop: line 3 and the body's loop-back
-- are seen, the function's end is line 7.
HOOKED = ""
dostring([[function f ()
 local a = 1
 local b = a
 for i = 1, 2 do
  local x = i
 end
end
setlinehook(function(l) HOOKED = HOOKED .. " " .. l end) f() setlinehook()]], "=example")
eq(HOOKED, " 2 3 4 5 5 7", "line hook over the example")

-- error reports name the line where the failing code is read
local report = alerted(dostring, {"nofunc(1,\n  2)", "=c"})
eq(strsub(report, 1, 97), "error: attempt to call global `nofunc' (a nil value)\nstack traceback:\n" ..
   "   1:  main of c at line 2\n", "report of a call over two lines")
local tb = alerted(dostring, {"call(function()\n error('x')\n end, {})", "=t"})
check(strfind(tb, "   2:  function <1:t> at line 2\n   3:  function `call' [C]\n   4:  main of t at line 3\n", 1, 1),
      "traceback of a function literal passed over lines: " .. tb)

-- a return hook sees no current line, a call hook does not see one yet
EVENTS = ""
function hooked() local x = 1
  return x
end
setcallhook(function(e)
  local info = getinfo(2, "lS")
  if info.what == "Lua" then EVENTS = EVENTS .. e .. ":" .. info.currentline .. " " end
end)
hooked()
setcallhook()
eq(EVENTS, "call:-1 return:-1 ", "currentline in call and return hooks")
