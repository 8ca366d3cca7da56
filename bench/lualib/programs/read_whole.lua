local total = 0
for i = 1, 10 do
  readfrom(LINES)
  local s = read("*a")
  readfrom()
  total = total + strlen(s)
end
print(total)
