-- Base library: conversions, tags, tables, sort, call, errors, chunks.

-- tostring / tonumber / type -------------------------------------------------
ZERO = 0
local conv = {
  {tostring(10), "10"},
  {tostring(0.1), "0.1"},
  {tostring(1e100), "1e+100"},
  {tostring(-ZERO), "-0"},
  {tostring(1 / 0), "inf"},
  {tostring(-1 / 0), "-inf"},
  {tostring(2 ^ 53), "9007199254740992"},
  {tostring(nil), "nil"},
  {tostring("x\0y"), "x\0y"},
  {tostring(dostring("local x = 1")), "userdata(0): (nil)"},
  {tonumber("10"), 10},
  {tonumber("  10  "), 10},
  {tonumber("0x10"), 16},
  {tonumber("1e1"), 10},
  {tonumber("abc"), nil},
  {tonumber("1 2"), nil},
  {tonumber(""), nil},
  {tonumber(nil), nil},
  {tonumber({}), nil},
  {tonumber(5), 5},
  {tonumber("10", 16), 16},
  {tonumber("ff", 16), 255},
  {tonumber("0xff", 16), 255},
  {tonumber("zz", 36), 1295},
  {tonumber("  101  ", 2), 5},
  {tonumber("12", 2), nil},
  {tonumber("", 16), nil},
  {tonumber("8", 8), nil},
  {tostring(tonumber("-1", 16)), "1.844674407370955e+19"},
  {tostring(tonumber("ffffffffffffffffffffff", 16)), "1.844674407370955e+19"},
  {tonumber(10, 16), 16},
  {type(nil), "nil"},
  {type(1), "number"},
  {type("s"), "string"},
  {type({}), "table"},
  {type(print), "function"},
  {type(function() end), "function"},
  {type(_STDIN), "userdata"},
  {_VERSION, "Lua 4.0.1"},
}
for i = 1, getn(conv) do
  eq(conv[i][1], conv[i][2], "conversion " .. i)
end
check(strfind(tostring({}), "^table: 0x%x+$"), "tostring of a table")
check(strfind(tostring(print), "^function: 0x%x+$"), "tostring of a function")
check(strfind(tostring(_STDIN), "^userdata%(6%): 0x%x+$"), "tostring of a file handle")

local errs = {
  {tonumber, {}, "bad argument #1 to `tonumber' (value expected)"},
  {tonumber, {"1", 1}, "bad argument #2 to `tonumber' (base out of range)"},
  {tonumber, {"1", 37}, "bad argument #2 to `tonumber' (base out of range)"},
  {tonumber, {{}, 16}, "bad argument #1 to `tonumber' (string expected, got table)"},
  {tostring, {}, "bad argument #1 to `tostring' (value expected)"},
  {type, {}, "bad argument #1 to `type' (value expected)"},
  {tag, {}, "bad argument #1 to `tag' (value expected)"},
  {assert, {}, "bad argument #1 to `assert' (value expected)"},
  {assert, {nil, "went wrong"}, "assertion failed!  went wrong"},
  {assert, {nil; n = 1}, "assertion failed!  "},
  {error, {"boom"}, "boom"},
  {error, {12}, "12"},
  {error, {nil; n = 1}, "bad argument #1 to `error' (string expected, got nil)"},
  {settag, {1, 8}, "bad argument #1 to `settag' (table expected, got number)"},
  {settag, {{}, 3}, "tag 3 was not created by `newtag'"},
  {settagmethod, {1, "add", 1}, "bad argument #3 to `settagmethod' (function or nil expected)"},
  {settagmethod, {newtag(), "gc", print}, "deprecated use: cannot set the `gc' tag method from Lua"},
  {gettagmethod, {newtag(), "gc"}, "deprecated use: cannot get the `gc' tag method from Lua"},
  {setglobal, {"a"}, "bad argument #2 to `setglobal' (value expected)"},
  {rawget, {{}}, "bad argument #2 to `rawget' (value expected)"},
  {rawset, {{}, 1}, "bad argument #3 to `rawset' (value expected)"},
  {rawget, {1, 2}, "bad argument #1 to `rawget' (table expected, got number)"},
  {next, {{}, "nokey"}, "invalid key for `next'"},
  {getn, {"x"}, "bad argument #1 to `getn' (table expected, got string)"},
  {foreach, {{}, 1}, "bad argument #2 to `foreach' (function expected, got number)"},
  {foreachi, {1, print}, "bad argument #1 to `foreachi' (table expected, got number)"},
  {tinsert, {{}}, "bad argument #2 to `tinsert' (number expected, got no value)"},
  {tinsert, {{n = 1e300}, 1}, "table overflow in `tinsert'"},
  {tinsert, {{}, 1e300, 1}, "bad argument #2 to `tinsert' (position out of range)"},
  {tremove, {{1, 2}, -1e300}, "bad argument #2 to `tremove' (position out of range)"},
  {sort, {{3, 1}, nil; n = 2}, "bad argument #2 to `sort' (function expected, got nil)"},
  {call, {print, 5}, "bad argument #2 to `call' (table expected, got number)"},
  {call, {print, {}, "p"}, "deprecated option `p' in `call'"},
  {dostring, {"\27Lua"}, "`dostring' cannot run pre-compiled code"},
  {dofile, {{}}, "bad argument #1 to `dofile' (string expected, got table)"},
  {foreachvar, {{}, print}, "function `foreachvar' is deprecated"},
  {nextvar, {}, "function `nextvar' is deprecated"},
  {rawgetglobal, {"x"}, "function `rawgetglobal' is deprecated"},
  {rawsetglobal, {"x", 1}, "function `rawsetglobal' is deprecated"},
}
for i = 1, getn(errs) do
  local e = errs[i]
  raises(e[1], e[2], e[3], "error " .. e[3])
end
same(pack(assert(1)), pack(), "assert returns no value")
same(pack(call(error, {}, "x", function(m) HANDLED = 1 end)), pack(nil), "error() raises")
eq(HANDLED, nil, "error() has no message for the handler")

-- tags and tag methods --------------------------------------------------------
local tg = newtag()
eq(newtag(), tg + 1, "tags are handed out in order")
local obj = {}
eq(settag(obj, tg), obj, "settag returns its table")
eq(tag(obj), tg, "tag of a retagged table")
eq(tag({}), 4, "default table tag")
eq(tag(1), 2, "number tag")
function idx(t, k) return "default:" .. k end
eq(settagmethod(tg, "index", idx), nil, "settagmethod returns the old method (none)")
eq(obj.anything, "default:anything", "index method runs")
eq(rawget(obj, "anything"), nil, "rawget skips the method")
eq(settagmethod(tg, "index", nil), idx, "settagmethod returns the old method")
eq(obj.anything, nil, "method removed")
settagmethod(tg, "index", idx)
local tg2 = copytagmethods(newtag(), tg)
eq(gettagmethod(tg2, "index"), idx, "copytagmethods copies")
eq(gettagmethod(tg, "add"), nil, "unset method")

-- raw access, globals -----------------------------------------------------------
local r = {}
eq(rawset(r, "a", 1), r, "rawset returns its table")
eq(rawget(r, "a"), 1, "rawget reads")
rawset(r, "x", "b", 2)
eq(r.b, 2, "rawset uses the last two arguments")
eq(rawget(r, "a", "b"), 2, "rawget uses the last argument")
eq(rawgettable(r, "a"), 1, "old name rawgettable")
setglobal("zz_global", 5)
eq(zz_global, 5, "setglobal")
eq(getglobal("zz_global"), 5, "getglobal")
same(pack(setglobal("zz_global", 6)), pack(), "setglobal returns no value")
local oldg = globals()
eq(oldg.zz_global, 6, "globals returns the globals table")
local newg = {x_in_new = 1, globals = globals}
local prev = globals(newg)  -- nothing of the harness is reachable until switched back
local seen = x_in_new
globals(prev)
eq(prev, oldg, "globals returns the old table when switching")
eq(seen, 1, "globals switch is effective")
eq(x_in_new, nil, "globals switched back")

-- next, foreach, foreachi, getn --------------------------------------------------
same(pack(next({})), pack(nil), "next of an empty table")
same(pack(next({10})), pack(1, 10), "next of a list")
same(pack(next({10}, 1)), pack(nil), "next at the end")
SUM = 0
same(pack(foreach({a = 1, b = 2, c = 3}, function(k, v) SUM = SUM + v end)), pack(), "foreach result")
eq(SUM, 6, "foreach visits every pair")
eq(foreach({a = 1}, function(k, v) return k .. v end), "a1", "foreach stops at a result")
ORDER = ""
foreachi({"a", "b", "c"; n = 2}, function(i, v) ORDER = ORDER .. i .. v end)
eq(ORDER, "1a2b", "foreachi walks 1..getn")
eq(foreachi({5, 6, 7}, function(i, v) if v == 6 then return i end end), 2, "foreachi stops")
local ns = {
  {{1, 2, 3}, 3}, {{n = 5}, 5}, {{[2.7] = 1}, 2}, {{}, 0}, {{n = -1}, -1},
  {{1, 2, nil, 4}, 4}, {{[-3] = 1}, 0},
  {{n = 1e300}, 2147483647}, {{n = -1e300}, -2147483648},
}
for i = 1, getn(ns) do eq(getn(ns[i][1]), ns[i][2], "getn case " .. i) end

-- tinsert, tremove -------------------------------------------------------------
function listof(t)
  local s = ""
  for i = 1, getn(t) do s = s .. tostring(t[i]) .. " " end
  return s
end
local l = {1, 2}
tinsert(l, 3)
eq(listof(l), "1 2 3 ", "tinsert appends")
eq(l.n, 3, "tinsert sets n")
tinsert(l, 1, 0)
eq(listof(l), "0 1 2 3 ", "tinsert at the front")
tinsert(l, 2, "a", "b")
eq(listof(l), "0 b 1 2 3 ", "tinsert uses the last argument")
same(pack(tinsert(l, 9)), pack(), "tinsert returns no value")
l = {1, 2, 3}
eq(tremove(l), 3, "tremove returns the last")
eq(l.n, 2, "tremove sets n")
eq(tremove(l, 1), 1, "tremove at the front")
eq(listof(l), "2 ", "tremove shifts down")
same(pack(tremove({})), pack(), "tremove of an empty table")
raises(tremove, {{}, "x"}, "bad argument #2 to `tremove' (number expected, got string)",
       "tremove checks pos even when empty")
l = {1, 2}
same(pack(tremove(l, 5)), pack(nil), "tremove past the end returns nil")
eq(l[2], nil, "tremove past the end clears the last element")

-- sort ---------------------------------------------------------------------------
function sorted(t, comp)
  for i = 2, getn(t) do
    if comp then
      if comp(t[i], t[i - 1]) then return nil end
    elseif t[i] < t[i - 1] then
      return nil
    end
  end
  return 1
end
local s = {5, 3, 9, 1, 7, 2, 8}
sort(s)
eq(listof(s), "1 2 3 5 7 8 9 ", "sort numbers")
s = {"pear", "apple", "fig", "banana"}
sort(s)
eq(listof(s), "apple banana fig pear ", "sort strings")
s = {5, 3, 9, 1}
sort(s, function(a, b) return a > b end)
eq(listof(s), "9 5 3 1 ", "sort with a comparison")
s = {3, 2, 1, 0; n = 3}
sort(s)
eq(listof(s) .. s[4], "1 2 3 0", "sort uses getn and leaves the rest")
randomseed(7)
local big = {}
for i = 1, 2000 do big[i] = random(100) end
sort(big)
check(sorted(big), "sort 2000 numbers with duplicates")
eq(getn(big), 2000, "sort keeps every element")
local recs = {}
for i = 1, 300 do recs[i] = {k = random(1000)} end
function byk(a, b) return a.k < b.k end
sort(recs, byk)
check(sorted(recs, byk), "sort records with a comparison")
s = {1, 2}
sort(s)
eq(listof(s), "1 2 ", "sort two")
s = {}
sort(s)
eq(getn(s), 0, "sort empty")
check(strfind(errorof(sort, {{1, "x", 3}}), "^attempt to compare"), "sort mixed types")
local bad = {}
for i = 1, 20 do bad[i] = i end
raises(sort, {bad, function(a, b) return 1 end}, "invalid order function for sorting",
       "inconsistent comparison")

-- call ------------------------------------------------------------------------------
same(pack(call(function(a, b) return b, a end, {1, 2})), pack(2, 1), "call passes args and results")
same(pack(call(function(...) return arg.n end, {1, nil, 3; n = 3})), pack(3), "call uses getn")
same(pack(call(error, {"e"}, "x", nil)), pack(nil), "call x mode returns nil")
function counting(m) COUNTED = (COUNTED or 0) + 1; LASTMSG = m end
local before = _ERRORMESSAGE
call(error, {"oops"}, "x", counting)
eq(LASTMSG, "oops", "call handler gets the message")
eq(_ERRORMESSAGE, before, "call restores the handler after an error")
call(type, {1}, "", counting)
eq(_ERRORMESSAGE, before, "call restores the handler after success")
-- the handler is set and restored as any global: through the setglobal event
-- of the old value's tag (a function's), and the getglobal event of nil's
local writes = {}
settagmethod(tag(print), "setglobal", function(name, old, new)
  tinsert(%writes, name) tinsert(%writes, new) rawset(globals(), name, new)
end)
call(type, {1}, "", counting)
settagmethod(tag(print), "setglobal", nil)
same(writes, {"_ERRORMESSAGE", counting, "_ERRORMESSAGE", before; n = 4}, "call writes the handler through setglobal")
_ERRORMESSAGE = nil
settagmethod(tag(nil), "getglobal", function(name) return %counting end)
LASTMSG = nil
call(type, {1}, "", nil)
settagmethod(tag(nil), "getglobal", nil)
eq(_ERRORMESSAGE, counting, "call restores what the getglobal event read")
_ERRORMESSAGE = before
COUNTED = 0
call(call, {error, {"twice?"}}, "x", counting)
eq(COUNTED, 1, "an error re-raised by call is reported once")
eq(alerted(call, {error, {"quiet"}, "x", nil; n = 4}), "", "a nil handler silences the report")
-- nested calls through call: deep enough for recursive scripts, then a
-- stack overflow that unwinds cleanly
function nest(n) DEPTH = n; if n > 1 then return call(nest, {n - 1}) + 1 end return 1 end
eq(call(nest, {160}), 160, "160 nested calls through call")
DEPTH = nil
LASTMSG = nil
same(pack(call(nest, {100000}, "x", function(m) LASTMSG = m end)), pack(nil), "too deep: an error")
eq(LASTMSG, "stack overflow", "too deep: the message")
check(DEPTH > 1, "too deep: the overflow comes after many levels")
eq(call(nest, {160}), 160, "nested calls work again after the overflow")
local callable = settag({}, newtag())
settagmethod(tag(callable), "function", function(self, a) return "called with " .. a end)
eq(call(callable, {"z"}), "called with z", "call of a callable table")

-- dostring, dofile --------------------------------------------------------------
same(pack(dostring("return 1, 2")), pack(1, 2), "dostring returns the chunk's results")
eq(tag(dostring("local a = 1")), 0, "dostring with no results returns the token")
LASTMSG = nil
same(pack(call(dostring, {"x = = 1"}, "", counting)), pack(nil, "syntax error"),
     "dostring of bad code")
check(strfind(LASTMSG or "", "last token read"), "the syntax error goes to _ERRORMESSAGE")
same(pack(call(dostring, {"error('run')"}, "", counting)), pack(nil, "run-time error"),
     "dostring of failing code")
eq(LASTMSG, "run", "the run-time error goes to _ERRORMESSAGE")
local name = tmpname()
writeto(name)
write("return 7, ...\n")
writeto()
-- a vararg main chunk is a syntax error in this language
same(pack(call(dofile, {name}, "", counting)), pack(nil, "syntax error"), "dofile syntax error")
writeto(name)
write("#!/usr/bin/lua\nreturn 7\n")
writeto()
eq(dofile(name), 7, "dofile runs a file and skips a #! line")
remove(name)
same(pack(call(dofile, {name}, "", counting)), pack(nil, "file error"), "dofile of a missing file")

-- collectgarbage, gcinfo ---------------------------------------------------------
local c1, t1 = gcinfo()
check(c1 > 0 and t1 >= c1, "gcinfo gives count and threshold")
GARBAGE = strrep("x", 2000000)
local c2 = gcinfo()
GARBAGE = nil
same(pack(collectgarbage()), pack(), "collectgarbage returns no value")
local c3, t3 = gcinfo()
check(c3 < c2 - 1000, "collectgarbage frees memory")
check(t3 >= c3 and t3 > 0, "the threshold is sane after a collection")
