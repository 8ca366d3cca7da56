-- A loop of calls of a C function (rawequal: the host's, or the library's).
local f, n = rawequal, 0
for i = 1, 10000000 do f(i, n) f(n, i) end
print(n)
