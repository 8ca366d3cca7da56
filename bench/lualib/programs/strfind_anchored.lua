readfrom(TEXT)
local text = read("*a")
readfrom()
local found, pos, len = 0, 1, strlen(text)
while pos <= len do
  local s, e, key, value = strfind(text, "^(%a+) = (%d+)", pos)
  if s then found = found + 1 end
  local nl = strfind(text, "\n", pos, 1)
  if not nl then break end
  pos = nl + 1
end
print(found)
