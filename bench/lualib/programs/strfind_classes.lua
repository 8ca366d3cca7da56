readfrom(TEXT)
local text = read("*a")
readfrom()
local count = 0
for round = 1, 10 do
  local pos = 1
  while 1 do
    local s, e = strfind(text, "%d+[,)]", pos)
    if not s then break end
    count = count + 1
    pos = e + 1
  end
end
print(count)
