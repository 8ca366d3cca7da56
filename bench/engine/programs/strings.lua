local parts = {}
for i = 1, 200000 do parts[i] = "item" .. i .. ";" end
local s = ""
for i = 1, 20000 do s = s .. "x" end
local n = 0
for i = 1, 200000 do n = n + 1; local k = parts[i] .. parts[n] end
print(n, s == s)
