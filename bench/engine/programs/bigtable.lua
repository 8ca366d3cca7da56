local t = {}
for i = 1, 1000000 do t[i] = i end
print(t[1000000])
