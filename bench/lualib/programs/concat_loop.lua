local total = 0
for round = 1, 20 do
  local s = ""
  for i = 1, 5000 do s = s .. i .. "," end
  total = total + strlen(s)
end
print(total)
