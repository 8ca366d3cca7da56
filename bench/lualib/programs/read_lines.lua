local count = 0
for i = 1, 4 do
  readfrom(LINES)
  local line = read("*l")
  while line do
    count = count + 1
    line = read("*l")
  end
  readfrom()
end
print(count)
