-- Expressions: coercions, arithmetic, comparisons, logic, string order,
-- equality, number formatting and evaluation order.

-- String to number ---------------------------------------------------------
local convertible = {
  {"10", 10}, {" 10 ", 10}, {"\t7\n", 7}, {"0x10", 16}, {"1e500", 1/0},
  {"-3", -3}, {".5", 0.5}, {"1e2", 100}, {"inf", 1/0}, {"  -2.5e1  ", -25},
}
for i = 1, getn(convertible) do
  local s, n = convertible[i][1], convertible[i][2]
  eq(s + 0, n, "'" .. s .. "' + 0")
  eq(s * 1, n, "'" .. s .. "' * 1")
  eq(-s, -n, "-'" .. s .. "'")
  eq(tonumber(s), n, "tonumber '" .. s .. "'")
end
local nan_s = "nan" + 0
assert(nan_s ~= nan_s, "'nan' converts to NaN")
eq("2" * "3", 6, "both operands strings")
eq("10" / "4", 2.5, "string division")
eq("3" - "1", 2, "string subtraction")

function add0(s) return s + 0 end
local refused = {"", "  ", "5 x", "1e", "abc", "1 2", "0x", "--1"}
for i = 1, getn(refused) do
  local st, msg = T_pcall(add0, refused[i])
  eq(msg, "attempt to perform arithmetic on local `s' (a string value)", "'" .. refused[i] .. "' + 0")
  eq(tonumber(refused[i]), nil, "tonumber '" .. refused[i] .. "'")
end

-- conversion works on a copy: the variable keeps its string
local sv = "10"
local sum = sv + 1
eq(sum, 11, "converted sum")
eq(type(sv), "string", "operand variable unchanged")

-- no coercion for equality, order or keys
eq("10" == 10, nil, "\"10\" == 10")
eq(10 ~= "10", 1, "10 ~= \"10\"")
local keys = {}
keys[1] = "num"; keys["1"] = "str"
eq(keys[1], "num", "numeric key")
eq(keys["1"], "str", "string key is another entry")
eq(keys[1.0], "num", "1.0 is the key 1")
eq(size(keys), 2, "two distinct keys")

-- Number to string ---------------------------------------------------------
local z0 = 0
local formats = {
  {100, "100"}, {0.1 + 0.2, "0.3"}, {1/3, "0.3333333333333333"},
  {9007199254740992, "9007199254740992"}, {1e15, "1000000000000000"},
  {1e16, "1e+16"}, {9223372036854775808, "9.223372036854776e+18"},
  {1/0, "inf"}, {-1/0, "-inf"}, {0/0, "-nan"}, {-(0/0), "nan"},
  {5e-324, "4.940656458412465e-324"}, {-z0, "-0"}, {-0, "0"}, {-1.5, "-1.5"},
  {123456789012, "123456789012"}, {1e100, "1e+100"}, {0.1, "0.1"},
}
for i = 1, getn(formats) do
  local n, text = formats[i][1], formats[i][2]
  eq("" .. n, text, "concat of number #" .. i)
  eq(tostring(n), text, "tostring of number #" .. i)
end
eq(1 .. 2, "12", "number .. number")
eq(1.5 .. "", "1.5", "number .. string")
-- runs of pieces of every length up to past 16 bytes, numbers among them
local alpha = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMN"
for n = 0, 40 do
  local p = strsub(alpha, 1, n)
  local joined = p .. "|" .. p .. 7 .. p
  local where = " in the run of pieces of " .. n
  eq(strlen(joined), 3 * n + 2, "length" .. where)
  eq(strsub(joined, 1, n + 1), p .. "|", "first piece" .. where)
  eq(strsub(joined, n + 2, 2 * n + 2), strsub(alpha, 1, n) .. "7", "middle pieces" .. where)
  eq(strsub(joined, 2 * n + 3), p, "last piece" .. where)
end

-- Arithmetic ---------------------------------------------------------------
local arith = {
  {7 / 2, 3.5}, {1 / 0, 1/0}, {-1 / 0, -1/0}, {2 - 5, -3}, {0.5 * 4, 2},
  {1e308 * 10, 1/0},
}
for i = 1, getn(arith) do
  eq(arith[i][1], arith[i][2], "arithmetic #" .. i)
end
local nan = 0 / 0
assert(nan ~= nan, "NaN is not equal to itself")

-- Comparisons produce 1 or nil ---------------------------------------------
local cmp = {
  {1 < 2, 1}, {2 < 1, nil}, {1 <= 1, 1}, {2 >= 3, nil}, {2 > 1, 1},
  {1 == 1, 1}, {1 ~= 1, nil}, {"a" < "b", 1}, {nil == nil, 1},
  {nan == nan, nil}, {nan < 1, nil}, {1 < nan, nil}, {nan > 1, nil},
  -- <= and >= are the negation of < with swapped operands
  {nan <= 1, 1}, {nan >= 1, 1},
  {not nil, 1}, {not 0, nil}, {not "", nil}, {not {}, nil},
}
for i = 1, getn(cmp) do
  eq(cmp[i][1], cmp[i][2], "comparison #" .. i)
end

-- String order: byte order, piece by piece across zeros
local order = {
  {"Z" < "a", 1}, {"\200" > "a", 1}, {"a" < "a\0", 1}, {"a\0b" < "a\0c", 1},
  {"" < "a", 1}, {"ab" < "abc", 1}, {"abd" < "abc", nil}, {"a\0" < "a", nil},
  {"a" <= "a", 1}, {"b" >= "a", 1}, {"a\0z" < "a\0\0", nil}, {"10" < "9", 1},
}
for i = 1, getn(order) do
  eq(order[i][1], order[i][2], "string order #" .. i)
end

-- Logic: only nil is false --------------------------------------------------
function boom() error("not short-circuited") end
local logic = {
  {nil and 1, nil}, {1 and 2, 2}, {nil or 3, 3}, {4 or boom(), 4},
  {nil and boom(), nil}, {0 and "t", "t"}, {"" or 1, ""}, {{} and 5, 5},
}
for i = 1, getn(logic) do
  eq(logic[i][1], logic[i][2], "logic #" .. i)
end
local truthy = {0, "", {}, print}
for i = 1, getn(truthy) do
  local taken = nil
  if truthy[i] then taken = 1 end
  eq(taken, 1, "true value #" .. i)
end

-- the same logic in value and condition positions, over every combination
function truth(v) if v then return 1 end return 0 end
function forms(a, b, c)
  local r = {}
  r[1] = truth(a and b); r[2] = truth(a or b); r[3] = truth(a and b or c)
  r[4] = truth(a or b and c); r[5] = truth(not a and b); r[6] = truth(not (a or b))
  r[7] = truth(a and not b or not c)
  local j = {0, 0, 0, 0, 0, 0, 0}
  if a and b then j[1] = 1 end
  if a or b then j[2] = 1 end
  if a and b or c then j[3] = 1 end
  if a or b and c then j[4] = 1 end
  if not a and b then j[5] = 1 end
  while not (a or b) do j[6] = 1; break end
  repeat if a and not b or not c then j[7] = 1 end until 1
  return r, j
end
for bits = 0, 7 do
  local a, b, c = nil, nil, nil
  if bits >= 4 then a = 1 end
  if bits == 2 or bits == 3 or bits == 6 or bits == 7 then b = 1 end
  if bits == 1 or bits == 3 or bits == 5 or bits == 7 then c = 1 end
  local A, B, C = truth(a), truth(b), truth(c)
  -- expected with arithmetic on 0/1
  local exp = {A * B, 1 - (1 - A) * (1 - B), 0, 0, (1 - A) * B, (1 - A) * (1 - B), 0}
  exp[3] = 1 - (1 - A * B) * (1 - C)
  exp[4] = (1 - (1 - A) * (1 - B)) * C  -- and/or: one level, left to right
  exp[7] = 1 - (1 - A * (1 - B)) * C
  local r, j = forms(a, b, c)
  for f = 1, 7 do
    eq(r[f], exp[f], "value form " .. f .. " for " .. A .. B .. C)
    eq(j[f], exp[f], "condition form " .. f .. " for " .. A .. B .. C)
  end
end
if nil then assert(nil, "nil is false") end
if false then assert(nil, "false is an unset global") end

-- Equality: same type and same value or object ----------------------------
local ta, tb = {}, {}
eq(ta == ta, 1, "same table")
eq(ta == tb, nil, "distinct tables")
eq("abc" == "ab" .. "c", 1, "strings compare by content")
local closures = {}
for i = 1, 2 do closures[i] = function() end end
assert(closures[1] ~= closures[2], "closures of the same code are distinct")
eq(closures[1] == closures[1], 1, "a closure equals itself")
eq(print == print, 1, "same C function")
local TT = newtag()
local tagged = settag({}, TT)
eq(tagged == tagged, 1, "a tagged table equals itself")
eq(tagged ~= ta, 1, "tags do not matter, identity does")

-- Evaluation order ----------------------------------------------------------
log = ""
function L(s, v) log = log .. s; return v end
local _ = L("a", 1) > L("b", 2)
eq(log, "ab", "comparison operands left to right")
log = ""
_ = L("a", 1) + L("b", 2) * L("c", 3)
eq(log, "abc", "arithmetic operands left to right")
log = ""
function getf() log = log .. "f"; return function() end end
getf()(L("x"), L("y"))
eq(log, "fxy", "function expression before the arguments")
log = ""
local chain = L("a", "x") .. L("b", "y") .. L("c", "z")
eq(log, "abc", "concat operands left to right")
eq(chain, "xyz", "concat chain result")

-- method call: object once, lookup through the index event, arguments, call
local TM = newtag()
local mobj = settag({}, TM)
settagmethod(TM, "index", function(t, k)
  log = log .. "i"
  return function(self, a) log = log .. "c"; return self end
end)
function geto() log = log .. "o"; return %mobj end
log = ""
local res = geto():m(L("a"))
eq(log, "oiac", "method call order")
eq(res, mobj, "self is the object evaluated once")

-- operators truncate calls to one value
function r3() return 1, 2, 3 end
eq(pack(nil or r3()).n, 1, "or keeps one value")
eq(pack(r3() and r3()).n, 1, "and keeps one value")
eq(r3() + r3(), 2, "operands are first values")
eq(r3() .. r3(), "11", "concat operands are first values")
