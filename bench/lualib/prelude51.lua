-- Maps the flat library names used by the programs onto lua5.1's tables.
strfind, strsub, strlen, strrep = string.find, string.sub, string.len, string.rep
gsub, format = string.gsub, string.format
read, clock = io.read, os.clock
function readfrom(name)
  if name then io.input(name) else io.input():close(); io.input(io.stdin) end
end
