-- Keys that come and go in a table whose live count stays near a size
-- boundary of its hash part.
local live = 49150
local t = {}
local i = 1
while i <= live do t["k" .. i] = i i = i + 1 end
local j = 1
while j <= 200000 do
  t["k" .. (live + j)] = j
  t["k" .. j] = nil
  j = j + 1
end
print(t["k" .. (live + 200000)], t["k1"])
