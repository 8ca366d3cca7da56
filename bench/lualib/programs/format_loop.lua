local total = 0
for i = 1, 300000 do
  local s = format("%d: %s %5.2f [%-6s] %x", i, "item", i / 3, "ab", i)
  total = total + strlen(s)
end
print(total)
