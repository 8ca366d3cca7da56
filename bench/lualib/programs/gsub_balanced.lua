readfrom(TEXT)
local text = read("*a")
readfrom()
local total = 0
for i = 1, 25 do
  local r, n = gsub(text, "%b()", "")
  total = total + n + strlen(r)
end
print(total)
