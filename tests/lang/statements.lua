-- Statements: assignment order, scoping, if/while/repeat, both for loops,
-- break, function statements.

-- Assignment ----------------------------------------------------------------
i = 3; a = {}
i, a[i] = 4, 20
eq(a[3], 20, "key evaluated before any store")
eq(i, 4, "i assigned")
g1, g1 = 1, 2
eq(g1, 1, "stores run from the last target back to the first (globals)")
local l1
l1, l1 = 1, 2
eq(l1, 1, "stores run from the last target back to the first (locals)")
local t = {}
t.k, t.k = "first", "second"
eq(t.k, "first", "stores run backwards (fields)")
local x, y = 1, 2
x, y = y, x
eq(x, 2, "swap x"); eq(y, 1, "swap y")
log = ""
function L(tagstr, v) log = log .. tagstr; return v end
local kt = {}
kt[L("a", 1)], kt[L("b", 2)] = L("c", "one"), L("d", "two")
eq(log, "abcd", "keys left to right, then the values")
eq(kt[1], "one", "first indexed target")
eq(kt[2], "two", "second indexed target")
local t1, t2 = {}, {}
cur = t1
cur.v, cur = "v", t2
eq(t1.v, "v", "table of an indexed target evaluated first")
eq(t2.v, nil, "not the table assigned later")

-- Locals and blocks -----------------------------------------------------------
sh = "outer"
local sh = sh
eq(sh, "outer", "local x = x reads the outer x")
local dup, dup = 1, 2
eq(dup, 2, "the later of two equal names wins")
pv = "global p"
local pv, qv = 5, pv
eq(qv, "global p", "new locals are visible after the statement")
do local inner = 1 end
eq(inner, nil, "a do block ends the scope")
local blk = 1
do local blk = 2; eq(blk, 2, "inner shadow") end
eq(blk, 1, "outer local back in scope")

-- if / while / repeat ------------------------------------------------------------
function classify(v)
  if v == 1 then return "one" elseif v == 2 then return "two" elseif v then return "other" else return "none" end
end
local ifs = {{1, "one"}, {2, "two"}, {0, "other"}, {"", "other"}, {nil, "none"}}
for k = 1, getn(ifs) do
  eq(classify(ifs[k][1]), ifs[k][2], "if chain #" .. k)
end
local sum, w = 0, 0
while w < 10 do w = w + 1; sum = sum + w end
eq(sum, 55, "while loop")
while nil do assert(nil, "while nil runs") end
local reps = 0
repeat reps = reps + 1 until 1
eq(reps, 1, "repeat runs once")
local wb = 0
while 1 do wb = wb + 1; if wb == 3 then break end end
eq(wb, 3, "break leaves while")

-- Numeric for -----------------------------------------------------------------
function seq(a, b, c)
  local s = ""
  if c then
    for v = a, b, c do s = s .. v .. "," end
  else
    for v = a, b do s = s .. v .. "," end
  end
  return s
end
local fors = {
  {1, 3, nil, "1,2,3,"}, {3, 1, nil, ""}, {3, 1, -1, "3,2,1,"}, {1, 2, 0.5, "1,1.5,2,"},
  {1, 1, nil, "1,"}, {1, 0, nil, ""}, {1, 5, 0, ""}, {1, 4, 2, "1,3,"},
  {-1, -3, -1, "-1,-2,-3,"}, {"1", "3", nil, "1,2,3,"}, {1, "3", "1", "1,2,3,"},
  {1, 3, -1, ""},
}
for k = 1, getn(fors) do
  local c = fors[k]
  eq(seq(c[1], c[2], c[3]), c[4], "for " .. show(c[1]) .. "," .. show(c[2]) .. "," .. show(c[3]))
end
for v = "1", "2" do eq(type(v), "number", "string bounds give a number counter") end

-- the counter accumulates the step
local count, last = 0, nil
for v = 0, 1, 0.1 do count = count + 1; last = v end
eq(count, 11, "0 to 1 by 0.1 runs 11 times")
eq(last .. "", "0.9999999999999999", "last value of an accumulated counter")

-- assigning the counter changes the iteration
local s = ""
for v = 1, 10 do
  s = s .. v .. ","
  if v == 2 then v = 8 end
end
eq(s, "1,2,9,10,", "assigned counter")

-- start, limit and step are evaluated once, in that order
log = ""
local runs = 0
for v = L("a", 1), L("b", 3), L("c", 1) do runs = runs + 1 end
eq(log, "abc", "for header order")
eq(runs, 3, "for header evaluated once")
lim = 3
local lruns = 0
for v = 1, lim do lim = 10; lruns = lruns + 1 end
eq(lruns, 3, "limit read once")
for zz = 1, 2 do end
eq(zz, nil, "the counter is not visible after the loop")

-- step 0 with start >= limit never ends
local zero = 0
for v = 1, 1, 0 do zero = zero + 1; if zero == 5 then break end end
eq(zero, 5, "step 0 loops until break")

-- break leaves only the innermost loop
local outer, inner_n = 0, 0
for o = 1, 3 do
  outer = outer + 1
  for q = 1, 10 do inner_n = inner_n + 1; if q == 2 then break end end
end
eq(outer, 3, "outer loop completes")
eq(inner_n, 6, "inner loop broken each time")

-- Table for -------------------------------------------------------------------
local tt = {10, 20, 30; x = "a", y = "b"}
local seen, nseen = {}, 0
for k, v in tt do
  assert(seen[k] == nil, "key visited twice")
  seen[k] = v; nseen = nseen + 1
end
eq(nseen, 5, "every entry visited")
for k, v in tt do eq(seen[k], v, "value of key " .. show(k)) end
for k, v in {} do assert(nil, "empty table visited") end
for kk, vv in tt do end
eq(kk, nil, "loop key not visible after")
eq(vv, nil, "loop value not visible after")

-- the traversal continues after the current value of k
local keys, kn = {}, 0
local key = next(tt, nil)
while key do kn = kn + 1; keys[kn] = key; key = next(tt, key) end
local visited = ""
for k, v in tt do
  visited = visited .. show(k) .. ";"
  if k == keys[1] then k = keys[3] end
end
eq(visited, show(keys[1]) .. ";" .. show(keys[4]) .. ";" .. show(keys[5]) .. ";", "assigned key")

-- the table expression is evaluated once
log = ""
local once = 0
for k, v in L("t", tt) do once = once + 1 end
eq(log, "t", "table expression evaluated once")
eq(once, 5, "entries of the table")

local fb = 0
for k, v in tt do fb = fb + 1; break end
eq(fb, 1, "break leaves a table for")

-- Function statements -----------------------------------------------------------
function gfun() return "global" end
eq(rawget(globals(), "gfun"), gfun, "function statement sets a global")
function early()
  do return "early" end
  return "late"
end
eq(early(), "early", "do return end in the middle of a function")
function noresult() return end
eq(pack(noresult()).n, 0, "empty return")
