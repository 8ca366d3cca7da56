readfrom(TEXT)
local text = read("*a")
readfrom()
local found, len = 0, strlen(text)
for round = 1, 20 do
  local pos = 1
  while pos <= len do
    local s, e, key, value = strfind(text, "^(%a+) = (%d+)", pos)
    if s then found = found + 1 end
    local nl = strfind(text, "\n", pos, 1)
    if not nl then break end
    pos = nl + 1
  end
end
print(found)
