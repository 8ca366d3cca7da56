-- Masking and cleaning of embedded Lua code: comments removed, runs of
-- blanks and tabs reduced, line breaks kept.

ESC0 = "\014"
ESC1 = "\006"
ESC2 = "\007"
STR1 = "\001"
STR2 = "\002"
STR3 = "\003"
STR4 = "\004"
REM = "\005"

-- Marker, the text it stands for, and the pattern finding that text.
-- An escaped backslash is masked first, so that in "\\" the closing quote
-- is not taken for an escaped one.
MASK = {
 {ESC0, "\\\\", "\\\\"},
 {ESC1, "\\'", "\\'"},
 {ESC2, '\\"', '\\"'},
 {STR1, "'", "'"},
 {STR2, '"', '"'},
 {STR3, "[[", "%[%["},
 {STR4, "]]", "%]%]"},
 {REM, "--", "%-%-"},
}

ANY = "([\001-\005])"

-- Replaces, row by row of MASK, what the pattern in column from finds by
-- the text in column to.
function _maskrows (s, from, to)
 local i = 1
 while MASK[i] do
  s = gsub(s, MASK[i][from], MASK[i][to])
  i = i + 1
 end
 return s
end

function mask (s)
 return _maskrows(s, 3, 1)
end

function unmask (s)
 return _maskrows(s, 1, 2)
end

-- Compiles "return function () code end" with an empty table of globals,
-- so that text closing the function early cannot call anything. Returns
-- 1, or nil and the compiler's message.
function _compiles (code)
 local setglobals = globals
 local real = globals()
 local run = dostring
 local box = {}
 local failure = {}
 box._ERRORMESSAGE = function (m)
  %failure.msg = m
 end
 setglobals(box)
 local ok = run("return function () " .. code .. "\n end")
 setglobals(real)
 if not ok then
  return nil, failure.msg or "cannot compile"
 end
 return 1
end

-- The position after the long string that starts at pos (after its "[["),
-- counting nested ones.
function _longend (s, pos)
 local depth = 1
 while 1 do
  local b, e, m = strfind(s, "([\003\004])", pos)
  if not b then
   return strlen(s) + 1
  end
  pos = e + 1
  if m == STR3 then
   depth = depth + 1
  else
   depth = depth - 1
   if depth == 0 then
    return pos
   end
  end
 end
end

-- Returns the cleaned code, or nil and the compiler's message if it does
-- not compile.
function clean (code)
 local ok, msg = _compiles(code)
 if not ok then
  return nil, msg
 end
 local s = mask(code)
 local out = {n = 0}
 local pos = 1
 while 1 do
  local b, e, m = strfind(s, ANY, pos)
  if not b then
   tinsert(out, strsub(s, pos))
   break
  end
  tinsert(out, strsub(s, pos, b - 1))
  pos = e + 1
  if m == STR1 or m == STR2 then
   local q = strfind(s, m, pos, 1)
   if not q then
    q = strlen(s)
   end
   tinsert(out, strsub(s, b, q))
   pos = q + 1
  elseif m == STR3 then
   local q = _longend(s, pos)
   tinsert(out, strsub(s, b, q - 1))
   pos = q
  elseif m == REM then
   local q = strfind(s, "\n", pos, 1)
   if not q then
    q = strlen(s) + 1
   end
   pos = q
  else
   tinsert(out, m)
  end
 end
 local r = _join(out)
 r = gsub(r, "[ \t]+", " ")
 r = gsub(r, "[ \t]*\n[ \t]*", "\n")
 return unmask(r)
end

-- Joins the strings of a list by merging neighbours pass after pass, so
-- each byte is copied only a logarithmic number of times.
function _join (t)
 local n = t.n
 if n == 0 then
  return ""
 end
 while n > 1 do
  local k = 0
  local i = 1
  while i <= n do
   k = k + 1
   if i < n then
    t[k] = t[i] .. t[i + 1]
   else
    t[k] = t[i]
   end
   i = i + 2
  end
  n = k
 end
 return t[1]
end
