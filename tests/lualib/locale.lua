-- Character classes under a replacement function that changes the locale.
-- Run under the single-byte locale "latin1" (ISO-8859-1, made by
-- locale.sh), where "\233" is a letter; in "C" it is not.
check(setlocale("latin1", "ctype") == "latin1", "the test locale is there")
eq(strfind("\233", "%a"), 1, "a letter in latin1")
setlocale("C", "ctype")
eq(strfind("\233", "%a"), nil, "not a letter in C")

-- Each replacement switches the locale; the matches after it follow the
-- new classes, whether the search skips by a start table (a subject of 256
-- bytes or more), by the pattern's lead or through a set's memo.
local to = function(locale)
  return function(w)
    setlocale(%locale, "ctype")
    return "<" .. w .. ">"
  end
end
local long = strrep(" ", 300)
local cases = {
  {"C", "latin1", "a" .. long .. "\233\233", "(%a+)", "<a>" .. long .. "<\233\233>", 2},
  {"C", "latin1", "a \233\233", "(%a+)", "<a> <\233\233>", 2},
  {"C", "latin1", "a" .. long .. "\233", "([_%a]+)", "<a>" .. long .. "<\233>", 2},
  {"C", "latin1", "a \233", "([_%a])", "<a> <\233>", 2},
  {"latin1", "C", "a" .. long .. "\233", "(%a+)", "<a>" .. long .. "\233", 1},
  {"latin1", "C", "a \233", "([_%a])", "<a> \233", 1},
}
for i = 1, getn(cases) do
  local c = cases[i]
  setlocale(c[1], "ctype")
  same(pack(gsub(c[3], c[4], to(c[2]))), pack(c[5], c[6]), "locale case " .. i)
end
setlocale("C", "ctype")

-- The classes a search has built stay right when the locale changes
-- between searches, and when a replacement function's own search
-- changes them and the locale is set back before it returns.
for i = 1, 2 do
  setlocale("latin1", "ctype")
  eq(strfind("x\233", "[%a]+$"), 1, "latin1 again " .. i)
  setlocale("C", "ctype")
  eq(strfind("x\233", "[%a]+$"), nil, "C again " .. i)
end
setlocale("latin1", "ctype")
local away = function(w)
  setlocale("C", "ctype")
  local found = strfind("\233", "[%a]")
  setlocale("latin1", "ctype")
  return "<" .. w .. (found and "?" or "") .. ">"
end
same(pack(gsub("a\233;b\233;", "(.-)%a;", away)), pack("<a><b>", 2), "a search in between")
setlocale("C", "ctype")

-- A pattern's lead kept from a search in one locale holds the bytes of
-- its sets' classes: a search of the same pattern in the other locale
-- must not use it, whether the set's bytes were new or kept.
local kept = {
  {"C", "latin1", "\233", "[%a]+", 1},
  {"latin1", "C", "\233-", "[%A]", 1},
  {"C", "latin1", "-\233", "[_%a]", 2},
}
for i = 1, getn(kept) do
  local c = kept[i]
  setlocale(c[1], "ctype")
  strfind(c[3], c[4])
  setlocale(c[2], "ctype")
  eq(strfind(c[3], c[4]), c[5], "kept lead " .. i)
end
setlocale("C", "ctype")
