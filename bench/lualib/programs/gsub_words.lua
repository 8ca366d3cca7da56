readfrom(TEXT)
local text = read("*a")
readfrom()
local total = 0
for i = 1, 6 do
  local r, n = gsub(text, "(%a+)", "<%1>")
  total = total + n + strlen(r)
end
print(total)
