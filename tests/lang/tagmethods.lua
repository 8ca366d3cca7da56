-- Tags and tag methods: the tag functions, which events each tag accepts,
-- and every event with its selection rule and arguments.

-- Tag functions ---------------------------------------------------------------
local T1 = newtag()
eq(T1, 6, "first tag of a bare state")
local T2 = newtag()
eq(T2, T1 + 1, "tags are handed out in sequence")

local basic = {{nil, 1}, {1, 2}, {"s", 3}, {{}, 4}, {print, 5}, {function() end, 5},
               {T_newud(1, 0), 0}}
for i = 1, getn(basic) do
  eq(tag(basic[i][1]), basic[i][2], "tag of basic value #" .. i)
end
local tt = {}
eq(settag(tt, T1), tt, "settag returns the table")
eq(tag(tt), T1, "tag after settag")
settag(tt, T2)
eq(tag(tt), T2, "a table can be retagged")

-- lua_settag checks the tag first, then the type
local tagerrs = {
  {{}, 4, "tag 4 was not created by `newtag'"},
  {{}, 0, "tag 0 was not created by `newtag'"},
  {{}, 1, "tag 1 was not created by `newtag'"},
  {{}, 999, "tag 999 was not created by `newtag'"},
  {5, T1, "cannot change the tag of a number"},
  {"s", T1, "cannot change the tag of a string"},
  {nil, T1, "cannot change the tag of a nil"},
  {print, T1, "cannot change the tag of a function"},
  {5, 0, "tag 0 was not created by `newtag'"},
}
for i = 1, getn(tagerrs) do
  local c = tagerrs[i]
  local st, msg = T_pcall(T_settag, c[1], c[2])
  eq(msg, c[3], "settag error #" .. i)
end

events = {"gettable", "settable", "index", "getglobal", "setglobal", "add", "sub", "mul",
          "div", "pow", "unm", "lt", "concat", "gc", "function"}
-- Which events each tag accepts, in the order above: Y accepted, - refused,
-- d refused as deprecated.
local accepts = {"YYYYYYYYYYYYYYY", "YY-------Y----Y", "YY------------Y",
                 "--Y--YYYYYYYYdY", "YY--YYYYYYYYY--"; [0] = "YY---YYYYYYYY-Y"}
typenames = {"nil", "number", "string", "table", "function"; [0] = "userdata"}
local dummy = function() end
for tg = 0, 6 do
  local row, t = accepts[tg], tg
  if tg == 6 then row, t = strrep("Y", 15), T1 end
  for e = 1, 15 do
    local ev, flag = events[e], strsub(row, e, e)
    local st, msg = T_pcall(T_settagmethod, t, ev, dummy)
    local what = ev .. " on tag " .. t
    if flag == "Y" then
      eq(st, 0, "accepted: " .. what)
      eq(T_gettagmethod(t, ev), dummy, "stored: " .. what)
      T_settagmethod(t, ev, nil)
      eq(T_gettagmethod(t, ev), nil, "removed: " .. what)
    elseif flag == "d" then
      eq(msg, "event `gc' for tables is deprecated", what)
    else
      local suffix = ""
      if t == 0 or t == 4 then suffix = " with default tag" end
      eq(msg, "cannot change `" .. ev .. "' tag method for type `" .. typenames[t] .. "'" .. suffix, what)
      eq(T_gettagmethod(t, ev), nil, "refused pair reads as nil: " .. what)
    end
  end
end

-- event names and tags are checked before the pair and the value
local namerrs = {
  {T1, "le", "event `le' is deprecated"}, {T1, "gt", "event `gt' is deprecated"},
  {T1, "ge", "event `ge' is deprecated"}, {T1, "foo", "`foo' is not a valid event name"},
  {T1, "eq", "`eq' is not a valid event name"}, {T1, "newindex", "`newindex' is not a valid event name"},
  {T1, "call", "`call' is not a valid event name"}, {99, "add", "99 is not a valid tag"},
  {-1, "add", "-1 is not a valid tag"}, {99, "foo", "`foo' is not a valid event name"},
}
for i = 1, getn(namerrs) do
  local c = namerrs[i]
  local st, msg = T_pcall(settagmethod, c[1], c[2], dummy)
  eq(msg, c[3], "settagmethod error #" .. i)
  st, msg = T_pcall(T_settagmethod, c[1], c[2], dummy)
  eq(msg, c[3], "lua_settagmethod error #" .. i)
  st, msg = T_pcall(gettagmethod, c[1], c[2])
  eq(msg, c[3], "gettagmethod error #" .. i)
end
local st, msg = T_pcall(T_settagmethod, T1, "add", 5)
eq(msg, "tag method must be a function (or nil)", "non-function method")
st, msg = T_pcall(T_settagmethod, T1, "add", {})
eq(msg, "tag method must be a function (or nil)", "table as method")
st, msg = T_pcall(T_settagmethod, 2, "add", 5)
eq(msg, "cannot change `add' tag method for type `number'", "pair checked before the value")

-- settagmethod returns the previous method
local m1, m2 = function() end, function() end
eq(settagmethod(T2, "add", m1), nil, "no previous method")
eq(settagmethod(T2, "add", m2), m1, "previous method returned")
eq(settagmethod(T2, "add", nil), m2, "removing returns the method")
eq(gettagmethod(T2, "add"), nil, "removed")
local fresh = newtag()
for e = 1, 15 do
  eq(T_gettagmethod(fresh, events[e]), nil, "a new tag has no " .. events[e] .. " method")
end

-- copytagmethods copies every event valid for the target, none included
local A, B = newtag(), newtag()
local fa, fi, fsb = function() return "a" end, function() return "i" end, function() end
settagmethod(A, "add", fa); settagmethod(A, "index", fi); settagmethod(B, "sub", fsb)
eq(copytagmethods(B, A), B, "copytagmethods returns the target")
eq(gettagmethod(B, "add"), fa, "add copied")
eq(gettagmethod(B, "index"), fi, "index copied")
eq(gettagmethod(B, "sub"), nil, "an empty entry is copied too")
settagmethod(2, "pow", fa)
copytagmethods(2, A)
eq(gettagmethod(2, "pow"), nil, "copying onto tag 2 clears its pow method")
st, msg = T_pcall(copytagmethods, 99, A)
eq(msg, "99 is not a valid tag", "invalid target tag")
st, msg = T_pcall(copytagmethods, A, 99)
eq(msg, "99 is not a valid tag", "invalid source tag")

-- Arithmetic: add sub mul div -------------------------------------------------
-- Methods record who was called and with what; LAST holds the latest call.
function recorder(who)
  return function(a, b, ev)
    LAST = {who = %who, a = a, b = b, ev = ev}
    return %who
  end
end
local TA, TB, TZ = newtag(), newtag(), newtag()
ta, tb, plain = settag({}, TA), settag({}, TB), {}
arith = {{"add", "+"}, {"sub", "-"}, {"mul", "*"}, {"div", "/"}}
for i = 1, 4 do
  local ev = arith[i][1]
  settagmethod(TA, ev, recorder("A" .. ev))
  settagmethod(TB, ev, recorder("B" .. ev))
end
-- tmpl with every "OP" replaced by op
function subst(tmpl, op)
  local out, k = "", 1
  while k <= strlen(tmpl) do
    if strsub(tmpl, k, k + 1) == "OP" then
      out = out .. op; k = k + 2
    else
      out = out .. strsub(tmpl, k, k); k = k + 1
    end
  end
  return out
end
-- expression with OP, who is called, first and second argument
local picks = {
  {"ta OP tb", "A", "ta", "tb"}, {"tb OP ta", "B", "tb", "ta"},
  {"plain OP tb", "B", "plain", "tb"}, {"tb OP plain", "B", "tb", "plain"},
  {"ta OP 1", "A", "ta", 1}, {"1 OP ta", "A", 1, "ta"},
  {"'10' OP ta", "A", 10, "ta"}, {"ta OP '10'", "A", "ta", "10"},
  {"'abc' OP ta", "A", "abc", "ta"}, {"ta OP 'abc'", "A", "ta", "abc"},
}
for i = 1, 4 do
  local ev, op = arith[i][1], arith[i][2]
  for j = 1, getn(picks) do
    local c = picks[j]
    local src = subst(c[1], op)
    LAST = nil
    local r = run("return " .. src)
    local what = src
    eq(r, c[2] .. ev, "result of " .. what)
    if LAST then
      local ea, eb = c[3], c[4]
      if ea == "ta" or ea == "tb" or ea == "plain" then ea = getglobal(ea) end
      if eb == "ta" or eb == "tb" or eb == "plain" then eb = getglobal(eb) end
      eq(LAST.a, ea, "first argument of " .. what)
      eq(LAST.b, eb, "second argument of " .. what)
      eq(LAST.ev, ev, "event name of " .. what)
    else
      assert(nil, "no method called for " .. what)
    end
  end
end
-- the variable converted for the method keeps its string
s10 = "10"
_ = s10 + ta
eq(type(s10), "string", "operand variable unchanged")

-- subtraction of a literal calls sub with the literal
LAST = nil
_ = ta - 1
eq(LAST.who, "Asub", "ta - 1 uses sub")
eq(LAST.b, 1, "ta - 1 passes 1")
_ = ta - -5
eq(LAST.who, "Asub", "ta - -5 uses sub")
eq(LAST.b, -5, "ta - -5 passes -5")
_ = ta + 1
eq(LAST.who, "Aadd", "ta + 1 uses add")
eq(LAST.b, 1, "ta + 1 passes 1")
_ = ta - 1.5
eq(LAST.b, 1.5, "ta - 1.5 passes 1.5")

-- tag 0 is the fallback of every binary operator; numbers never use methods
settagmethod(0, "add", recorder("Z"))
settagmethod(0, "mul", recorder("Zmul"))
local zcases = {
  {"{} + {}", "Z"}, {"nil + 1", "Z"}, {"1 + nil", "Z"}, {"plain + ta", "Aadd"},
  {"T_newud(5, 0) + 1", "Z"}, {"'x' + 1", "Z"},
}
for i = 1, getn(zcases) do
  eq(run("return " .. zcases[i][1]), zcases[i][2], zcases[i][1])
end
LAST = nil
eq(1 + 2, 3, "numbers add without methods")
eq("2" * "3", 6, "numeric strings multiply without methods")
eq(LAST, nil, "no method for numbers")
_ = "2" * "x"
eq(LAST.a, 2, "first operand converted when it can be")
eq(LAST.b, "x", "second operand left as it is")
_ = "x" * "2"
eq(LAST.a, "x", "first operand left as it is")
eq(LAST.b, "2", "second not converted after the first failed")
-- the nil tag comes before tag 0 for a nil operand
settagmethod(1, "add", recorder("N"))
eq(nil + 1, "N", "nil tag method")
eq(plain + nil, "N", "nil tag for the second operand")
settagmethod(1, "add", nil)
-- the table tag covers plain tables
settagmethod(4, "add", recorder("P"))
eq(plain + 1, "P", "tag 4 method")
eq(ta + plain, "Aadd", "first operand's tag first")
settagmethod(4, "add", nil)
settagmethod(0, "add", nil)
settagmethod(0, "mul", nil)
-- only the first result is used
settagmethod(TZ, "add", function() return "r1", "r2" end)
local tz = settag({}, TZ)
eq(pack(tz + 1).n, 1, "operator result is one value")
settagmethod(TZ, "add", function() end)
eq(tz + 1, nil, "method returning nothing gives nil")

-- Unary minus ---------------------------------------------------------------
settagmethod(TA, "unm", recorder("Aunm"))
LAST = nil
eq(-ta, "Aunm", "unm of the operand's tag")
eq(LAST.a, ta, "unm first argument")
eq(LAST.b, nil, "unm second argument")
eq(LAST.ev, "unm", "unm event name")
settagmethod(1, "unm", recorder("Nunm"))
settagmethod(0, "unm", recorder("Zunm"))
eq(-plain, "Nunm", "the nil tag comes before tag 0 for unm")
eq(-"abc", "Nunm", "unm of a string that does not convert")
eq(LAST.a, "abc", "the string is passed")
eq(-"2", -2, "numeric string negated without methods")
settagmethod(1, "unm", nil)
eq(-plain, "Zunm", "tag 0 for unm")
settagmethod(0, "unm", nil)

-- Power: no primitive; the first operand's tag first ------------------------
settagmethod(2, "pow", recorder("num"))
settagmethod(TA, "pow", recorder("Apow"))
eq(2 ^ 3, "num", "pow of numbers uses tag 2")
eq(LAST.a, 2, "pow first argument"); eq(LAST.b, 3, "pow second argument")
eq(LAST.ev, "pow", "pow event name")
eq(2 ^ ta, "num", "the number's method comes first")
eq(ta ^ 2, "Apow", "the table's method comes first")
settagmethod(2, "pow", nil)
eq(2 ^ ta, "Apow", "second operand's tag")
settagmethod(0, "pow", recorder("Zpow"))
eq("2" ^ "3", "Zpow", "strings fall back to tag 0")
settagmethod(0, "pow", nil)
settagmethod(TA, "pow", nil)

-- Order: one lt method serves the four operators ---------------------------
LTRES = 1
function ltrec(who)
  return function(a, b, ev)
    LAST = {who = %who, a = a, b = b, ev = ev}
    return LTRES
  end
end
settagmethod(TA, "lt", ltrec("A"))
settagmethod(TB, "lt", ltrec("B"))
-- expression, method, its arguments, result for a true and a nil method result
local lts = {
  {"ta < tb", "A", "ta", "tb", 1, nil}, {"ta > tb", "B", "tb", "ta", 1, nil},
  {"ta <= tb", "B", "tb", "ta", nil, 1}, {"ta >= tb", "A", "ta", "tb", nil, 1},
}
for i = 1, getn(lts) do
  local c = lts[i]
  LTRES = "yes"
  eq(run("return " .. c[1]), c[5], c[1] .. " with a true method result")
  eq(LAST.who, c[2], c[1] .. " method")
  eq(LAST.a, getglobal(c[3]), c[1] .. " first argument")
  eq(LAST.b, getglobal(c[4]), c[1] .. " second argument")
  eq(LAST.ev, "lt", c[1] .. " event name")
  LTRES = nil
  eq(run("return " .. c[1]), c[6], c[1] .. " with a nil method result")
end
settagmethod(0, "lt", ltrec("Z"))
LTRES = 1
eq(1 < "2", 1, "mixed number and string go to the method")
eq(LAST.b, "2", "no coercion for order")
LAST = nil
eq(1 < 2, 1, "numbers compare without methods")
eq("a" < "b", 1, "strings compare without methods")
eq(LAST, nil, "no method for numbers and strings")
settagmethod(0, "lt", nil)

-- Concatenation ---------------------------------------------------------------
function nm(v)
  if v == ta then return "A" elseif v == tb then return "B" elseif v == plain then return "P" end
  return v
end
settagmethod(TA, "concat", function(a, b, ev)
  LAST = {a = a, b = b, ev = ev}
  return "<" .. nm(a) .. nm(b) .. ">"
end)
LAST = nil
eq(1 .. ta, "<1A>", "number operand converted to a string")
eq(LAST.a, "1", "first argument is the string \"1\"")
eq(LAST.ev, "concat", "concat event name")
eq(ta .. 1, "<A1>", "table first")
eq(LAST.b, 1, "second operand left as a number")
eq(plain .. ta, "<PA>", "second operand's tag")
eq("p" .. ta .. "q" .. ta, "p<A<qA>>", "chains run from the right")
eq(1 .. 2 .. ta, "1<2A>", "converted pair inside a chain")
eq(LAST.a, "2", "number converted inside a chain")
settagmethod(1, "concat", function(a, b) return "nil-concat" end)
eq(nil .. "x", "nil-concat", "nil tag concat")
settagmethod(1, "concat", nil)

-- gettable ------------------------------------------------------------------------
local TG = newtag()
local tg = settag({}, TG)
rawset(tg, "present", "raw")
settagmethod(TG, "gettable", function(t, k) GT = {t = t, k = k}; return "got:" .. tostring(k), "extra" end)
settagmethod(TG, "index", function() return "index" end)
eq(tg.present, "got:present", "gettable fires for existing keys")
eq(tg.missing, "got:missing", "gettable fires for missing keys, index unused")
eq(GT.t, tg, "gettable receives the table")
eq(tg[1], "got:1", "numeric key")
eq(GT.k, 1, "numeric key passed as a number")
eq(tg[nil], "got:nil", "a nil key goes to the method")
local g1, g2 = tg.x
eq(g2, nil, "gettable result cut to one value")
eq(rawget(tg, "present"), "raw", "rawget bypasses gettable")
settagmethod(TG, "gettable", function(t, k)
  if k == "m" then return function(self, x) return self, x end end
end)
local ms, mx = tg:m(5)
eq(ms, tg, "method lookup through gettable")
eq(mx, 5, "method argument")
-- non-table values use only gettable
local nontables = {{1, nil}, {2, 5}, {3, "str"}, {5, print}, {0, T_newud(11, 0)}}
for i = 1, getn(nontables) do
  local tgv, v = nontables[i][1], nontables[i][2]
  settagmethod(tgv, "gettable", function(o, k) return {o, k} end)
  local r = v.key
  settagmethod(tgv, "gettable", nil)
  eq(r[1], v, "gettable receives the value, tag " .. tgv)
  eq(r[2], "key", "gettable receives the key, tag " .. tgv)
end
settagmethod(3, "gettable", function(s, i) return strsub(s, i, i) end)
local hello = "hello"
eq(hello[2], "e", "string indexing through tag 3")
settagmethod(3, "gettable", nil)
local TIX = newtag()
settagmethod(TIX, "index", function() return "never" end)
local udix = T_newud(12, TIX)
st, msg = T_pcall(function() return %udix.x end)
eq(msg, "attempt to index a userdata value", "index is never used for userdata")

-- settable --------------------------------------------------------------------
local TS = newtag()
local ts = settag({}, TS)
rawset(ts, "old", 1)
local stlog = {n = 0}
settagmethod(TS, "settable", function(t, k, v)
  %stlog.n = %stlog.n + 1
  %stlog.t, %stlog.k, %stlog.v = t, k, v
  %stlog.order = (%stlog.order or "") .. tostring(k)
  return "ignored"
end)
ts.old = 2
eq(stlog.t, ts, "settable receives the table")
eq(stlog.v, 2, "settable receives the value")
eq(rawget(ts, "old"), 1, "existing key not changed by the assignment")
ts.new = 3
eq(stlog.k, "new", "settable fires for new keys")
eq(rawget(ts, "new"), nil, "new key not stored")
ts[nil] = 4
eq(stlog.k, nil, "nil key passed to settable")
eq(stlog.v, 4, "value with a nil key")
ts.x = nil
eq(stlog.v, nil, "nil value passed")
eq(stlog.n, 4, "one call per assignment")
stlog.order = ""
ts.x, ts.y, ts.z = 1, 2, 3
eq(stlog.order, "zyx", "multiple assignment stores from the last target")
settagmethod(TS, "settable", function(t, k, v) rawset(t, k, v * 10) end)
ts.w = 5
eq(rawget(ts, "w"), 50, "the method decides what is stored")
for i = 1, getn(nontables) do
  local tgv, v = nontables[i][1], nontables[i][2]
  local seen = {}
  settagmethod(tgv, "settable", function(o, k, val) %seen.o, %seen.k, %seen.v = o, k, val end)
  v.key = "val"
  settagmethod(tgv, "settable", nil)
  eq(seen.o, v, "settable receives the value, tag " .. tgv)
  eq(seen.k, "key", "settable key, tag " .. tgv)
  eq(seen.v, "val", "settable new value, tag " .. tgv)
end

-- index ---------------------------------------------------------------------------
local TI = newtag()
local ti = settag({present = "p"}, TI)
settagmethod(TI, "index", function(t, k) IX = {t = t, k = k}; return "dflt", "extra" end)
IX = nil
eq(ti.present, "p", "present key read directly")
eq(IX, nil, "index not called for a present key")
eq(ti.missing, "dflt", "index for a missing key")
eq(IX.t, ti, "index receives the table")
eq(IX.k, "missing", "index receives the key")
local i1, i2 = ti.missing
eq(i2, nil, "index result cut to one value")
ti.present = nil
eq(ti.present, "dflt", "a key set to nil is missing")
eq(rawget(ti, "missing"), nil, "rawget bypasses index")
st, msg = T_pcall(function() return %ti[nil] end)
eq(msg, "table index is nil", "nil key with only an index method")
settagmethod(4, "index", function(t, k) return "plain:" .. k end)
local pt = {}
local plainread = pt.zz
local taggedread = settag({}, TB).zz
settagmethod(4, "index", nil)
eq(plainread, "plain:zz", "tag 4 index covers plain tables")
eq(taggedread, nil, "tag 4 index does not cover tagged tables")

-- getglobal -------------------------------------------------------------------
settagmethod(1, "getglobal", function(name, v) GG = {name = name, v = v}; return "dflt:" .. name end)
local undefread = undefined_gx
local libread = getglobal("undefined_gy")
settagmethod(1, "getglobal", nil)
eq(undefread, "dflt:undefined_gx", "undefined global through tag 1")
eq(GG.v, nil, "getglobal receives nil")
eq(libread, "dflt:undefined_gy", "getglobal() goes through the event")
local TGG = newtag()
local gcalls = {n = 0}
settagmethod(TGG, "getglobal", function(name, v) %gcalls.n = %gcalls.n + 1; %gcalls.name = name; %gcalls.v = v; return "wrapped", "x" end)
gtab = settag({}, TGG)
eq(gcalls.n, 0, "assignment does not fire getglobal")
local gr1, gr2 = gtab
eq(gr1, "wrapped", "a global holding a tagged table")
eq(gr2, nil, "getglobal result cut to one value")
eq(gcalls.name, "gtab", "getglobal receives the name")
eq(gcalls.v, rawget(globals(), "gtab"), "getglobal receives the raw value")
local ncalls = gcalls.n
local upg = function() return %gtab end
eq(gcalls.n, ncalls + 1, "%name of a global reads it at creation")
eq(upg(), "wrapped", "the captured value is the method's result")
eq(gcalls.n, ncalls + 1, "calling the closure reads nothing")
rawset(globals(), "gtab", 5)
eq(gtab, 5, "the tag of the current value decides")

-- setglobal -------------------------------------------------------------------
local sg = {n = 0, order = ""}
settagmethod(1, "setglobal", function(name, old, new)
  %sg.n = %sg.n + 1
  %sg.name, %sg.old, %sg.new = name, old, new
  %sg.order = %sg.order .. name
end)
fresh_global = 5
local raw_fresh = rawget(globals(), "fresh_global")
setglobal("fresh_lib", 1)
local raw_lib = rawget(globals(), "fresh_lib")
sg_a, sg_b = 1, 2
settagmethod(1, "setglobal", function(name, old, new) %sg.n = %sg.n + 1; rawset(globals(), name, new) end)
sg.n = 0
twice = 6
twice = 7
settagmethod(1, "setglobal", nil)
eq(sg.n, 1, "tag 1 sees only the first assignment")
eq(twice, 7, "later assignments are plain")
eq(raw_fresh, nil, "the assignment is not done by itself")
eq(raw_lib, nil, "setglobal() goes through the event")
eq(sg.order, "fresh_globalfresh_libsg_bsg_a", "names passed, stores from the last target")
-- tag 5 intercepts redefinition of function-valued globals
function redefined() return "first" end
local redef = {}
settagmethod(5, "setglobal", function(name, old, new) %redef.name, %redef.old, %redef.new = name, old, new end)
function redefined() return "second" end
settagmethod(5, "setglobal", nil)
eq(redefined(), "first", "function statement intercepted")
eq(redef.name, "redefined", "setglobal name")
eq(type(redef.new), "function", "setglobal new value")
eq(redef.old(), "first", "setglobal old value")
local TSG = newtag()
local tsg = {}
settagmethod(TSG, "setglobal", function(name, old, new) %tsg.old, %tsg.new = old, new end)
guarded = settag({}, TSG)
local gold = guarded
guarded = 1
eq(guarded, gold, "assignment to a tagged global intercepted")
eq(tsg.old, gold, "old value passed")
eq(tsg.new, 1, "new value passed")
local lg = settag({}, TSG)
lg = 2
eq(lg, 2, "locals are not affected")

-- function ----------------------------------------------------------------------
local TF = newtag()
local callable = settag({}, TF)
settagmethod(TF, "function", function(self, a, b) return self, a, b, "extra" end)
local cs, ca, cb, ce = callable(1, 2)
eq(cs, callable, "function method receives the called value")
eq(ca, 1, "first argument"); eq(cb, 2, "second argument"); eq(ce, "extra", "all results")
eq(pack(callable(1)).n, 4, "results expanded like the call")
eq(pack(callable(1), 0).n, 2, "results cut like the call")
callable()
local holder = {m = callable}
local hs, ha = holder:m(3)
eq(hs, callable, "method call of a callable value")
eq(ha, holder, "the object is the first argument")
local callables = {{1, nil}, {2, 5}, {3, "s"}, {4, {}}, {0, T_newud(13, 0)}}
for i = 1, getn(callables) do
  local tgv, v = callables[i][1], callables[i][2]
  settagmethod(tgv, "function", function(f, x) return f, x end)
  local r1, r2 = v(7)
  settagmethod(tgv, "function", nil)
  eq(r1, v, "function method receives the value, tag " .. tgv)
  eq(r2, 7, "function method argument, tag " .. tgv)
end
settagmethod(1, "function", function(f, x) return "called nil", x end)
local un1, un2 = undefined_fn(3)
settagmethod(1, "function", nil)
eq(un1, "called nil", "calling an undefined global through tag 1")
eq(un2, 3, "argument of the call")

-- No event for equality, not, and, or ----------------------------------------
LAST = nil
eq(ta == tb, nil, "== uses no method")
eq(ta == ta, 1, "== on the same tagged table")
eq(not ta, nil, "not uses no method")
eq(LAST, nil, "no method ran")
