-- Math library: degrees, C functions, min/max, random, the ^ operator.

local values = {
  {sin(90), 1}, {cos(0), 1}, {tan(45), 0.9999999999999999}, {asin(1), 90},
  {acos(1), 0}, {atan(1), 45}, {atan2(1, -1), 135}, {deg(PI), 180}, {rad(180), PI},
  {abs(-3), 3}, {ceil(1.2), 2}, {floor(-1.2), -2}, {sqrt(16), 4}, {exp(0), 1},
  {log(1), 0}, {log10(1000), 3}, {mod(-7, 3), -1}, {mod(7, -3), 1}, {mod(5.5, 2), 1.5},
  {ldexp(1, 2.9), 4}, {min(3, 1, 2), 1}, {max(3, 1, "7"), 7}, {min(5), 5},
  {2 ^ 10, 1024}, {"2" ^ 3, 8}, {2 ^ 0.5, sqrt(2)}, {tostring(PI), "3.141592653589793"},
  {tostring(sqrt(-1)), "-nan"}, {log(0), -1 / 0}, {tostring(mod(1, 0)), "-nan"},
}
for i = 1, getn(values) do
  eq(values[i][1], values[i][2], "math value " .. i)
end
same(pack(frexp(8)), pack(0.5, 4), "frexp")
same(pack(randomseed(1)), pack(), "randomseed returns no value")

local errs = {
  {min, {}, "bad argument #1 to `min' (number expected, got no value)"},
  {max, {1, "x"}, "bad argument #2 to `max' (number expected, got string)"},
  {sqrt, {{}}, "bad argument #1 to `sqrt' (number expected, got table)"},
  {random, {0}, "bad argument #1 to `random' (interval is empty)"},
  {random, {5, 4}, "bad argument #2 to `random' (interval is empty)"},
  {random, {1, 2, 3}, "wrong number of arguments"},
  {atan2, {1}, "bad argument #2 to `atan2' (number expected, got no value)"},
}
for i = 1, getn(errs) do
  raises(errs[i][1], errs[i][2], errs[i][3], errs[i][3])
end
check(strfind(errorof(dostring, {"return {} ^ 2"}) or "", "^bad argument #1 to `pow' %(number expected, got table%)"),
      "^ with a table operand")
raisesin("return 'a' ^ 'b'", "undefined operation")

-- random stays in its ranges, and a seed repeats the sequence
randomseed(42)
local ok1, ok2, ok3 = 1, 1, 1
local seq = {}
for i = 1, 1000 do
  local r = random()
  if r < 0 or r >= 1 then ok1 = nil end
  local u = random(6)
  if u < 1 or u > 6 or u ~= floor(u) then ok2 = nil end
  local lu = random(-3, 3)
  if lu < -3 or lu > 3 or lu ~= floor(lu) then ok3 = nil end
  if i <= 5 then seq[i] = u end
end
check(ok1, "random() in [0,1)")
check(ok2, "random(u) in 1..u")
check(ok3, "random(l, u) in l..u")
randomseed(42)
local again = {}
for i = 1, 5 do random(); again[i] = random(6); random(-3, 3) end
eq(again[1] .. again[2] .. again[3] .. again[4] .. again[5],
   seq[1] .. seq[2] .. seq[3] .. seq[4] .. seq[5], "randomseed repeats the sequence")
