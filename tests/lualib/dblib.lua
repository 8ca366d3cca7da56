-- Debug library and the traceback error report.

function where() return getinfo(2, "l").currentline end
local info = getinfo(1)
eq(info.what, "main", "getinfo of the main chunk")
eq(type(info.func), "function", "getinfo f")
check(strfind(info.short_src, "dblib.lua"), "getinfo short_src")
eq(getinfo(print, "S").what, "C", "getinfo of a C function")
eq(getinfo(print, "S").short_src, "C", "short_src of a C function")
eq(getinfo(print, "S").linedefined, -1, "linedefined of a C function")
eq(getinfo(100), nil, "getinfo of a missing level")
function named() return getinfo(1, "n") end
local n = named()
eq(n.name, "named", "getinfo name")
eq(n.namewhat, "global", "getinfo namewhat")
function lines() local a = 1
  return getinfo(1, "lS")
end
local li = lines()
eq(li.currentline - li.linedefined, 1, "currentline and linedefined")
raises(getinfo, {"x"}, "bad argument #1 to `getinfo' (function or level expected)", "getinfo bad f")
raises(getinfo, {1, "q"}, "bad argument #2 to `getinfo' (invalid option)", "getinfo bad option")
raises(getinfo, {print, "q"}, "bad argument #2 to `getinfo' (invalid option)", "getinfo bad option f")

function locals(a, b)
  local c = a + b
  return pack(getlocal(1, 1)), pack(getlocal(1, 3)), pack(getlocal(1, 9)),
         pack(setlocal(1, 2, 10)), b
end
local l1, l3, l9, set, newb = locals(1, 2)
same(l1, pack("a", 1), "getlocal parameter")
same(l3, pack("c", 3), "getlocal local")
same(l9, pack(nil), "getlocal missing")
same(set, pack("b"), "setlocal returns the name")
eq(newb, 10, "setlocal assigns")
raises(getlocal, {50, 1}, "bad argument #1 to `getlocal' (level out of range)", "getlocal level")
raises(setlocal, {1, 1}, "bad argument #3 to `setlocal' (value expected)", "setlocal value")

-- hooks
EVENTS = ""
function callhook(e) EVENTS = EVENTS .. strsub(e, 1, 1) end
function hooked() return 1 end
eq(setcallhook(callhook), nil, "setcallhook returns the old hook")
hooked()
eq(setcallhook(), callhook, "setcallhook() turns it off and returns it")
check(strfind(EVENTS, "cr"), "call hook sees call and return: " .. EVENTS)
LINES = {}
function linehook(l) LINES[getn(LINES) + 1] = l end
function traced()
  local x = 1
  x = x + 1
  return x
end
setlinehook(linehook)
traced()
setlinehook(nil)
check(getn(LINES) >= 3, "line hook sees lines")
raises(setcallhook, {1}, "bad argument #1 to `setcallhook' (function expected)", "setcallhook bad")

-- the traceback report
local tb = alerted(dostring, {"function f()\n  return nil + 1\nend\nf()\n", "=tb"})
local expect = "error: attempt to perform arithmetic on a nil value\n" ..
               "stack traceback:\n" ..
               "   1:  function `f' at line 2 [tb]\n" ..
               "   2:  main of tb at line 4\n" ..
               "   3:  function `dostring' [C]\n"
eq(strsub(tb, 1, strlen(expect)), expect, "traceback lines")
tb = alerted(dostring, {"local t = {}\nfunction t:m() return nil .. 1 end\nlocal g = function() %t:m() end\ng()", "=m"})
check(strfind(tb, "   1:  method `m' at line 2 %[m%]\n"), "traceback of a method: " .. tb)
check(strfind(tb, "   2:  function `g' at line 3 %[m%]\n") or strfind(tb, "   2:  function <3:m> at line 3\n"),
      "traceback of a local function: " .. tb)
tb = alerted(dostring, {"error('top')", "=e"})
check(strfind(tb, "^error: top\nstack traceback:\n   1:  function `error' %[C%]\n   2:  main of e at line 1\n"),
      "traceback of error(): " .. tb)
function deep(n) if n == 0 then error("deep") end deep(n - 1) end
tb = alerted(deep, {40})
local _, levels = gsub(tb, "\n   *%d+:  ", "")
eq(levels, 21, "a long traceback lists 21 levels")
check(strfind(tb, "\n  11:  [^\n]*\n       %.%.%.\n"), "elision after level 11")
local _, total = gsub(alerted(deep, {5}), "\n   *%d+:  ", "")
check(total > 6 and total <= 22, "a short traceback lists every level")
tb = alerted(call, {strsub, {}})
check(strfind(tb, "^error: bad argument #1 to `strsub' %(string expected, got no value%)\nstack traceback:\n   1:  function `strsub' %[C%]\n   2:  function `call' %[C%]\n"),
      "traceback of a C function called through call: " .. tb)
