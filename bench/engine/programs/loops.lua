local s = 0
for i = 1, 20000000 do
  local x = i * 2
  if x > 10 then s = s + x / 3 else s = s - 1 end
end
local j = 0
while j < 20000000 do j = j + 1 end
print(s, j)
