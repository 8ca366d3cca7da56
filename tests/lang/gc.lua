-- Garbage collection: gc events of userdata, their order by tag, the nil-tag
-- call at the end of a cycle, thresholds, and lua_close.

-- Every gc method appends "<tag>:<pointer> " to FREED.
FREED = ""
function gclog(u) FREED = FREED .. tag(u) .. ":" .. T_udptr(u) .. " " end
local t1, t2, t3 = newtag(), newtag(), newtag()
T_settagmethod(t1, "gc", gclog)
T_settagmethod(t2, "gc", gclog)
T_settagmethod(t3, "gc", gclog)
eq(T_gettagmethod(t1, "gc"), gclog, "gc method set from C")

-- Order: tags from the highest down, then the nil tag with one nil argument.
T_settagmethod(1, "gc", function(...) FREED = FREED .. "nil(" .. arg.n .. "," .. tostring(arg[1]) .. ")" end)
collectgarbage()
FREED = ""
T_newud(11, t1); T_newud(21, t2); T_newud(31, t3); T_newud(12, t1)
collectgarbage()
local head = t3 .. ":31 " .. t2 .. ":21 "
local tail = "nil(1,nil)"
local ok = FREED == head .. t1 .. ":11 " .. t1 .. ":12 " .. tail or
           FREED == head .. t1 .. ":12 " .. t1 .. ":11 " .. tail
assert(ok, "gc order: got " .. FREED)
FREED = ""
collectgarbage()
eq(FREED, tail, "a cycle with no garbage still ends with the nil-tag call")
T_settagmethod(1, "gc", nil)

-- Reachable userdata are kept: globals, locals, table values and keys,
-- upvalues, tag methods.
function keeper(p, tg)
  local u = T_newud(p, tg)
  return function() return %u end
end
keep_global = T_newud(101, t1)
local keep_local = T_newud(102, t1)
keep_value = {T_newud(103, t1)}
keep_key = {[T_newud(104, t1)] = 1}
keep_up = keeper(105, t1)
local TK = newtag()
settagmethod(TK, "add", keeper(106, t1))
T_newud(107, t1)
FREED = ""
collectgarbage()
eq(FREED, t1 .. ":107 ", "only the unreachable userdata is freed")
keep_global, keep_value, keep_key, keep_up = nil, nil, nil, nil
settagmethod(TK, "add", nil)
FREED = ""
collectgarbage()
local freed_n = 0
for p = 101, 106 do
  if has(FREED, t1 .. ":" .. p .. " ") then freed_n = freed_n + 1 end
end
eq(freed_n, 5, "released userdata freed, the live local kept")
keep_local = nil
FREED = ""
collectgarbage()
eq(FREED, t1 .. ":102 ", "the local freed once released")

-- One object per (pointer, tag): one gc call; a new object after collection.
local same1, same2 = T_newud(200, t2), T_newud(200, t2)
assert(same1 == same2, "same pointer and tag give one value")
same1, same2 = nil, nil
FREED = ""
collectgarbage()
eq(FREED, t2 .. ":200 ", "one gc call for an interned pair")
T_newud(200, t2)
FREED = ""
collectgarbage()
eq(FREED, t2 .. ":200 ", "the pair pushed again is a new object with its own gc call")
T_newud(300, t1); T_newud(300, t2)
FREED = ""
collectgarbage()
eq(FREED, t2 .. ":300 " .. t1 .. ":300 ", "same pointer with two tags: two objects")

-- lua_newuserdata blocks carry the gc method of the tag they are given.
local block = T_settag(T_newuserdata(16), t3)
local bp = T_udptr(block)
block = nil
FREED = ""
collectgarbage()
eq(FREED, t3 .. ":" .. bp .. " ", "gc of a retagged new userdata")

-- Tables never receive gc events.
local TT = newtag()
TABLE_GC = nil
T_settagmethod(TT, "gc", function() TABLE_GC = 1 end)
settag({}, TT)
collectgarbage()
eq(TABLE_GC, nil, "no gc event for tables")

-- An error in a gc method comes out of the operation that collected.
T_settagmethod(t3, "gc", function(u) error("gc boom") end)
T_newud(400, t3)
local st, msg = T_pcall(collectgarbage)
eq(st, 1, "error status from a gc method")
eq(msg, "gc boom", "message from a gc method")
T_settagmethod(t3, "gc", gclog)
FREED = ""
T_newud(401, t3)
collectgarbage()
assert(has(FREED, t3 .. ":401 "), "collection works after a gc error: " .. FREED)

-- A gc method that stores its userdata must not leave a dangling value.
T_settagmethod(t2, "gc", function(u) SAVED = u end)
T_newud(500, t2)
collectgarbage()
eq(type(SAVED), "userdata", "stored userdata still a userdata")
local probe = tostring(SAVED) .. tag(SAVED) .. T_udptr(SAVED)
local holder = {[SAVED] = 1}
eq(holder[SAVED], 1, "stored userdata usable as a key")
SAVED, holder = nil, nil
T_settagmethod(t2, "gc", gclog)
collectgarbage()
collectgarbage()

-- Values in flight survive collections at nearly every check point: the
-- nil-tag method sets the next threshold 1 KB above the count.
CYCLES = 0
T_settagmethod(1, "gc", function() CYCLES = CYCLES + 1; collectgarbage(gcinfo() + 1) end)
collectgarbage()
function build(n)
  local t = {}
  for i = 1, n do t[i] = {i, "s" .. i, function() return %i end, {[strrep("k", 40) .. i] = i}} end
  return t
end
function combine(a, b, c) return a .. c[1] .. b end
local built = build(1500)
local intact = 1
for i = 1, 1500 do
  local e = built[i]
  if e[1] ~= i or e[2] ~= "s" .. i or e[3]() ~= i or e[4][strrep("k", 40) .. i] ~= i then intact = nil end
end
local pieces = {}
for i = 1, 200 do pieces[i] = combine("a" .. i, "b" .. i, {"-" .. strrep("c", i)}) end
local ud_in_flight = {T_newud(950, t2), {"x" .. 1}, T_newud(951, t2)}
T_settagmethod(1, "gc", nil)
assert(CYCLES > 50, "the stress ran collections: " .. CYCLES)
assert(intact, "tables, strings and closures intact after collections")
local pieces_ok = 1
for i = 1, 200 do
  if pieces[i] ~= "a" .. i .. "-" .. strrep("c", i) .. "b" .. i then pieces_ok = nil end
end
assert(pieces_ok, "strings built under collections")
eq(T_udptr(ud_in_flight[3]), 951, "userdata in a constructor kept")
ud_in_flight = nil
collectgarbage()

-- Thresholds -------------------------------------------------------------------
collectgarbage()
local count, threshold = gcinfo()
assert(threshold >= 2 * count - 1 and threshold <= 2 * count + 1,
       "threshold after a cycle is twice the count: " .. count .. " " .. threshold)
collectgarbage(count + 1000)
local c2, th2 = gcinfo()
eq(th2, count + 1000, "collectgarbage(limit) sets the threshold")

-- automatic collection runs once the count reaches the threshold
AUTO = 0
T_settagmethod(t1, "gc", function() AUTO = AUTO + 1 end)
T_newud(600, t1)
collectgarbage(gcinfo() + 64)
for i = 1, 20000 do
  local junk = strrep("x", 100) .. i
  if AUTO > 0 then break end
end
eq(AUTO, 1, "automatic collection after collectgarbage(limit)")

-- the nil-tag method runs after the threshold is reset and may set its own
local base = gcinfo()
HOOK_LIMIT = base + 5000
T_settagmethod(1, "gc", function() collectgarbage(HOOK_LIMIT) end)
collectgarbage()
local c3, th3 = gcinfo()
T_settagmethod(1, "gc", nil)
eq(th3, HOOK_LIMIT, "threshold set by the nil-tag gc method")
T_settagmethod(t1, "gc", gclog)

-- lua_close runs the gc methods of live userdata, highest tag first, and
-- makes no nil-tag call.
local log, cst, cmsg = T_substate([[
  local a, b = newtag(), newtag()
  T_settagmethod(a, "gc", function(u) T_log("a" .. T_udptr(u) .. " ") end)
  T_settagmethod(b, "gc", function(u) T_log("b" .. T_udptr(u) .. " ") end)
  T_settagmethod(1, "gc", function() T_log("nil ") end)
  keep1 = T_newud(1, a)
  keep2 = T_newud(2, b)
  keep3 = T_newud(3, a)
  T_log("|")
]])
eq(cst, 0, "sub-state chunk ran: " .. show(cmsg))
local at = 0
for k = 1, strlen(log) do if strsub(log, k, k) == "|" then at = k end end
local closing = strsub(log, at + 1)
assert(closing == "b2 a1 a3 " or closing == "b2 a3 a1 ", "gc calls of lua_close: " .. closing)
