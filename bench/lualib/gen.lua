-- Writes the benchmark inputs: TEXT (about 1 MB of words, calls with nested
-- parentheses and `key = value' lines) and LINES (about 10 MB of lines).
local words = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"}
writeto(TEXT)
local size, i = 0, 0
while size < 1048576 do
  i = i + 1
  local w = words[mod(i, 8) + 1]
  local line
  if mod(i, 3) == 0 then
    line = w .. " = " .. i .. "\n"
  elseif mod(i, 3) == 1 then
    line = "call" .. w .. "(a, (b + " .. i .. "), f(c)) and " .. w .. " more words\n"
  else
    line = "  " .. w .. " " .. w .. " " .. i .. " text, with punctuation; " .. w .. "\n"
  end
  write(line)
  size = size + strlen(line)
end
writeto()
writeto(LINES)
local chunk = strrep("0123456789abcdefghijklmnopqrstuvwxyz", 2)
size, i = 0, 0
while size < 10485760 do
  i = i + 1
  local line = format("%08d %s\n", i, strsub(chunk, 1, mod(i, 60) + 10))
  write(line)
  size = size + strlen(line)
end
writeto()
