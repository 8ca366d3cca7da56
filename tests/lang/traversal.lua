-- Table traversal with next and the table for (what is visited, not the
-- order), getn, and keys of every type.

local kt, kf, ku, klong = {}, print, T_newud(1, 0), strrep("k", 40)
local t = {10, 20, 30; x = "a", y = "b", [2.5] = "f", [-1] = "neg"}
t[kt] = "tab"; t[kf] = "fn"; t[ku] = "ud"; t[klong] = "long"

-- next visits every entry once and ends with a single nil
function walk(tbl)
  local seen, n, k, v = {}, 0, next(tbl, nil)
  while k do
    assert(seen[k] == nil, "key visited twice: " .. show(k))
    eq(v, rawget(tbl, k), "value of " .. show(k))
    seen[k] = 1; n = n + 1
    local lastk = k
    k, v = next(tbl, k)
    if not k then eq(pack(next(tbl, lastk)).n, 1, "end of traversal is one nil") end
  end
  return n, seen
end
local n, seen = walk(t)
eq(n, 11, "entries visited by next")
eq(seen[kt] and seen[kf] and seen[ku] and seen[klong], 1, "keys of every type visited")
eq(next({}), nil, "next of an empty table")
eq(next(t), next(t, nil), "next(t) starts like next(t, nil)")

-- the table for visits the same entries
local fn = 0
for k, v in t do
  fn = fn + 1
  eq(seen[k], 1, "for visits a key next visits: " .. show(k))
end
eq(fn, 11, "entries visited by for")

-- entries set to nil are skipped; unknown keys are an error
t.x = nil
t[kt] = nil
eq(walk(t), 9, "nil values skipped")
local st, msg = T_pcall(next, t, "absent")
eq(msg, "invalid key for `next'", "next with a key not in the table")
st, msg = T_pcall(next, t, {})
eq(msg, "invalid key for `next'", "next with a table not in the table")

-- strings with zeros are distinct keys; built strings find constant keys
local zk = {["a\0b"] = 1, ["a\0c"] = 2, ab = 3}
eq(zk["a\0" .. "b"], 1, "key with a zero byte")
eq(zk["a\0c"], 2, "other key with a zero byte")
eq(zk["a" .. "b"], 3, "built string finds the constant key")
eq(size(zk), 3, "three string keys")

-- numeric keys are values: 1.0 is 1
local nk = {}
nk[1.0] = "a"; nk[4/2] = "b"
eq(nk[1], "a", "1.0 stored as 1"); eq(nk[2], "b", "4/2 stored as 2")
eq(size(nk), 2, "two numeric keys")

-- clearing fields during the traversal, the current one included, is safe
local big = {}
for i = 1, 100 do big[i] = i; big["k" .. i] = i end
local visits = 0
for k, v in big do visits = visits + 1; big[k] = nil end
eq(visits, 200, "every entry visited while clearing")
eq(next(big), nil, "all cleared")

-- ... also when a collection runs between steps and the keys are
-- collectable objects or long strings
local odd = {}
for i = 1, 40 do
  odd[{}] = i
  odd[function() end] = i
  odd[T_newud(100 + i, 0)] = i
  odd[strrep("s", 31) .. i] = i
end
visits = 0
local vsum = 0
for k, v in odd do
  visits = visits + 1; vsum = vsum + v
  odd[k] = nil
  collectgarbage()
end
eq(visits, 160, "clearing with collections visits every entry")
eq(vsum, 4 * 820, "each value seen once")

-- the same with next
local odd2 = {}
for i = 1, 20 do odd2[{}] = i end
local k = next(odd2, nil)
visits = 0
while k do
  visits = visits + 1
  odd2[k] = nil
  collectgarbage()
  k = next(odd2, k)
end
eq(visits, 20, "next after clearing the current key and collecting")

-- traversal is raw: gettable and index methods are ignored
local TG = newtag()
local tagged = settag({a = 1, b = 2}, TG)
settagmethod(TG, "gettable", function() return "method" end)
local raw_n = 0
for k, v in tagged do raw_n = raw_n + 1; eq(v, rawget(tagged, k), "raw value in for") end
eq(raw_n, 2, "for over a table with gettable")
local nk1, nv1 = next(tagged, nil)
eq(nv1, rawget(tagged, nk1), "next returns the raw value")
settagmethod(TG, "gettable", nil)

-- many keys, rehashes on the way
local many = {}
for i = 1, 5000 do many[i] = i; many["s" .. i] = -i end
eq(walk(many), 10000, "entries after growing")
for i = 1, 5000, 2 do many[i] = nil; many["s" .. i] = nil end
eq(walk(many), 5000, "entries after clearing half")

-- NaN is refused as a key and leaves the table usable
local nt = {a = 1}
st = T_pcall(function() %nt[0/0] = 1 end)
eq(st, 1, "storing with a NaN key fails")
st = T_pcall(rawset, nt, 0/0, 1)
eq(st, 1, "rawset with a NaN key fails")
st = T_pcall(function() return {[0/0] = 1} end)
eq(st, 1, "a constructor with a NaN key fails")
eq(walk(nt), 1, "table still traversable")

-- getn --------------------------------------------------------------------
local getns = {
  {{}, 0}, {{1, 2, 3}, 3}, {{n = 5}, 5}, {{1, 2; n = 1}, 1}, {{1, 2; n = "x"}, 2},
  {{[2.7] = 1}, 2}, {{[-3] = 1}, 0}, {{[10] = 1, [3] = 1}, 10}, {{n = -2}, -2},
  {{n = 2.9}, 2}, {{1, nil, 3}, 3}, {{x = 1}, 0}, {{[1] = 1, ["2"] = 2}, 1},
}
for i = 1, getn(getns) do
  eq(getn(getns[i][1]), getns[i][2], "getn case #" .. i)
end
local shrink = {1, 2, 3}
shrink[3] = nil
eq(getn(shrink), 2, "getn after clearing the largest key")

-- a rehash that shrinks the array part moves the elements it drops into the
-- hash part
local sparse = {1, 2, 3, 4, 5, 6, 7, 8}
sparse[4] = nil; sparse[6] = nil; sparse[7] = nil; sparse[8] = nil
sparse.x = 1
local kept = {[1] = 1, [2] = 2, [3] = 3, [5] = 5}
for i = 1, 8 do eq(sparse[i], kept[i], "element " .. i .. " after the rehash") end
eq(walk(sparse), 5, "entries after the rehash")
