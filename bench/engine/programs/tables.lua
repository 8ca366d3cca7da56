local t = {}
for i = 1, 1000000 do t[i] = i end
local h = {}
for i = 1, 200000 do h["k" .. i] = i end
local s = 0
for r = 1, 5 do
  for i = 1, 1000000 do s = s + t[i] end
  for i = 1, 200000, 7 do s = s + h["k" .. i] end
end
print(s)
