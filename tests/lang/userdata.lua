-- Userdata: identity per (pointer, tag), LUA_ANYTAG, new blocks, retagging,
-- tags allowed for userdata, and userdata with tag methods.

local T1, T2 = newtag(), newtag()
local ANY = -1

local u = T_newud(1000, T1)
eq(type(u), "userdata", "type of a pushed userdata")
eq(tag(u), T1, "tag of a pushed userdata")
eq(T_udptr(u), 1000, "pointer of a pushed userdata")
eq(T_newud(1000, T1), u, "same pointer and tag give the same value")
assert(T_newud(1000, T2) ~= u, "same pointer with another tag is another value")
assert(T_newud(1001, T1) ~= u, "another pointer is another value")
assert(u ~= 1000, "a userdata is not its pointer number")
eq(tag(T_newud(1002, 0)), 0, "default tag 0")
eq(type(T_newud(0, 0)), "userdata", "NULL pointer")
eq(T_udptr(T_newud(0, 0)), 0, "NULL pointer kept")

-- LUA_ANYTAG finds a live box whatever its tag, or makes one with tag 0
local only = T_newud(1100, T2)
eq(T_newud(1100, ANY), only, "ANYTAG finds the existing box")
local made = T_newud(1101, ANY)
eq(tag(made), 0, "ANYTAG makes a tag-0 box")
eq(T_newud(1101, 0), made, "that box is the (pointer, 0) box")

-- lua_newuserdata always makes a new block, which is interned too
local b1, b2 = T_newuserdata(8), T_newuserdata(8)
assert(b1 ~= b2, "two new blocks")
assert(T_udptr(b1) ~= T_udptr(b2), "two new addresses")
assert(T_udptr(b1) ~= 0, "block address")
eq(tag(b1), 0, "new block has tag 0")
eq(T_newud(T_udptr(b1), 0), b1, "pushing the block address gives the block")
eq(T_newud(T_udptr(b1), ANY), b1, "ANYTAG finds the block")
local empty = T_newuserdata(0)
eq(type(empty), "userdata", "size 0 block")
assert(T_udptr(empty) ~= 0, "size 0 block has an address")

-- retagging from C: the box is then found under its new tag
local rt = T_newud(1200, T1)
eq(T_settag(rt, T2), rt, "retag returns the value")
eq(tag(rt), T2, "tag after retagging")
eq(T_newud(1200, T2), rt, "found under the new tag")
assert(T_newud(1200, T1) ~= rt, "the old tag makes a new box")

-- tags a userdata may be pushed with
local badtags = {1, 3, 4, 5, 999, -5}
for i = 1, getn(badtags) do
  local st, msg = T_pcall(T_newud, 1300, badtags[i])
  eq(msg, "invalid tag for a userdata (" .. badtags[i] .. ")", "push with tag " .. badtags[i])
end
local st, msg = T_pcall(T_newud, 1300, T2)
eq(st, 0, "a tag from newtag is valid")

-- userdata as table keys
local keys = {}
keys[T_newud(1400, 0)] = "zero"
keys[T_newud(1400, T1)] = "one"
eq(keys[T_newud(1400, 0)], "zero", "key found again by (pointer, tag)")
eq(keys[T_newud(1400, T1)], "one", "same pointer, other tag: other key")
eq(size(keys), 2, "two keys")

-- a userdata type with fields kept in a side table, through tag methods
local TP = newtag()
local fields = {}
settagmethod(TP, "gettable", function(ud, k) return %fields[ud] and %fields[ud][k] end)
settagmethod(TP, "settable", function(ud, k, v)
  if not %fields[ud] then %fields[ud] = {} end
  %fields[ud][k] = v
end)
local pa, pb = T_newud(1500, TP), T_newud(1501, TP)
pa.x = 1; pb.x = 2
eq(pa.x, 1, "field of the first object")
eq(pb.x, 2, "field of the second object")
eq(T_newud(1500, TP).x, 1, "the same object pushed again")
settagmethod(TP, "function", function(ud, a) return T_udptr(ud) + a end)
eq(pa(5), 1505, "calling a userdata")
settagmethod(TP, "add", function(a, b) return T_udptr(a) + T_udptr(b) end)
eq(pa + pb, 3001, "arithmetic on userdata")

-- without methods, userdata cannot be indexed or called
local plainud = T_newud(1600, T1)
st, msg = T_pcall(function() return %plainud.x end)
eq(msg, "attempt to index a userdata value", "index without method")
st, msg = T_pcall(function() %plainud.x = 1 end)
eq(msg, "attempt to index a userdata value", "assignment without method")
st, msg = T_pcall(function() return %plainud() end)
eq(msg, "attempt to call a userdata value", "call without method")
