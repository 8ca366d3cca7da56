-- The package: reading the input, both kinds of inclusion, preprocessing,
-- and the frame of the binding and of the header file.

classPackage = _class(classContainer, {
 type = "package",
})

function _Package (t)
 t._base = classPackage
 settag(t, gribo_tag)
 return t
end

-- Contents of included files, read once per run.
_included = {}

function _readfile (name)
 local s = _included[name]
 if not s then
  local msg
  s, msg = _readwhole(name)
  if not s then
   error("#" .. msg)
  end
  _included[name] = s
 end
 return s
end

-- Inclusion lines: "$<file>" takes the whole file, "${file}" its marked text.
-- Each has its pattern over the text, its pattern for one line, and the
-- plain text that every such line holds.
_INCLUDE_FILE = {"\n[ \t]*%$<([^\n]-)>[ \t\r]*\n", "^[ \t]*%$<(.-)>[ \t\r]*$", "$<"}
_INCLUDE_MARKED = {"\n[ \t]*%${([^\n]-)}[ \t\r]*\n", "^[ \t]*%${(.-)}[ \t\r]*$", "${"}

-- Deepest chain of inclusions followed before giving up.
_INCLUDE_DEPTH = 200

-- The files named by the inclusion lines of s that match the line pattern p.
-- Only lines starting with "$<" or "${" are looked at.
function _inclusions (s, p)
 local names = {n = 0}
 s = "\n" .. s .. "\n"
 local pos = 1
 while 1 do
  local b = strfind(s, "\n[ \t]*%$[<{]", pos)
  if not b then
   break
  end
  local e = strfind(s, "\n", b + 1, 1)
  local _, _, f = strfind(strsub(s, b + 1, e - 1), p)
  if f then
   tinsert(names, f)
  end
  pos = e
 end
 return names
end

-- Stops with a user error when a file includes itself, directly or through
-- others. text is what includes; chain holds the files being included;
-- body(f) gives the text that including f adds.
function _checkcycle (text, p, body, chain, depth)
 local names = _inclusions(text, p)
 local i = 1
 while i <= names.n do
  local f = names[i]
  if chain[f] then
   error("#file '" .. f .. "' includes itself")
  end
  if depth >= _INCLUDE_DEPTH then
   error("#inclusions nested too deeply at file '" .. f .. "'")
  end
  chain[f] = 1
  _checkcycle(body(f), p, body, chain, depth + 1)
  chain[f] = nil
  i = i + 1
 end
end

-- Repeats the substitution of inclusion lines until a pass makes none. A
-- text without the lines' plain mark has none.
function _include (s, p, body)
 if not strfind(s, p[3], 1, 1) then
  return s
 end
 _checkcycle(s, p[2], body, {}, 0)
 local passes = 0
 local n = 1
 while n > 0 do
  passes = passes + 1
  if passes > 4 * _INCLUDE_DEPTH then
   error("#inclusions nested too deeply")
  end
  s, n = gsub(s, p[1], body)
 end
 return s
end

function _wholefile (f)
 return "\n" .. _readfile(f)
end

-- The number of lines of s, as _lines counts them.
function _linecount (s)
 local n = _countbyte(s, "\n")
 if strsub(s, -1) ~= "\n" and s ~= "" then
  n = n + 1
 end
 return n
end

-- The lines of s as a list (a last line left empty by a final line break
-- is not one).
function _lines (s)
 local t = {n = 0}
 local pos = 1
 local len = strlen(s)
 while pos <= len do
  local e = strfind(s, "\n", pos, 1) or len + 1
  tinsert(t, strsub(s, pos, e - 1))
  pos = e + 1
 end
 return t
end

-- The text that "${file}" takes from a header: its export lines (the part
-- before the marker, without the "/*" of a comment that holds the marker),
-- then the lines of each begin/end region. take(i, l)
-- gives what stands for the text l taken from line i of the file.
function _markedlines (f, take)
 local l = _lines(_readfile(f))
 local low = {n = l.n}
 local i = 1
 while i <= l.n do
  low[i] = strlower(l[i])
  i = i + 1
 end
 local exports = {n = 0}
 i = 1
 while i <= l.n do
  local p = strfind(low[i], "gribo_export", 1, 1)
  if p then
   tinsert(exports, take(i, gsub(strsub(l[i], 1, p - 1), "/%*[ \t]*$", "")) .. "\n")
  end
  i = i + 1
 end
 local regions = {n = 0}
 i = 1
 while i <= l.n do
  if strfind(low[i], "gribo_begin", 1, 1) then
   local j = i + 1
   while j <= l.n and not strfind(low[j], "gribo_end", 1, 1) do
    j = j + 1
   end
   if j > l.n then
    break
   end
   tinsert(regions, "\n")
   local k = i + 1
   while k < j do
    tinsert(regions, take(k, l[k]) .. "\n")
    k = k + 1
   end
   i = j
  end
  i = i + 1
 end
 return "\n" .. _join(exports) .. _join(regions)
end

function _markedtext (f)
 return _markedlines(f, function (i, l) return l end)
end

-- Locations. The package text keeps the line breaks of its inclusions (a
-- removed one leaves _LINEMARK), so a line of it is found again by doing
-- the inclusions once more on a copy of the input in which each line is a
-- token naming its file and line; inclusion lines stay as they are, so
-- that the same inclusions happen.

-- The copy of s, the text of file, with its lines replaced by tokens.
function _tokenlines (s, file, origins)
 local l = _lines(s)
 local t = {n = 0}
 local i = 1
 while i <= l.n do
  if strfind(l[i], "^[ \t]*%$[<{]") then
   tinsert(t, l[i])
  else
   tinsert(origins, file .. ":" .. i)
   tinsert(t, "\003" .. origins.n)
  end
  if i < l.n or strsub(s, -1) == "\n" then
   tinsert(t, "\n")
  end
  i = i + 1
 end
 return _join(t)
end

-- "file:line" of the line of the package text at offset (plus extra
-- lines), or nil. An input without inclusion lines is not kept: its lines
-- are the package's.
function _where (offset, extra)
 local p = _where_package
 if not p then
  return nil
 end
 -- the package text has one line break more in front than the copy
 local _, line = gsub(strsub(p.package.code, 1, offset - 1), "[\n" .. _LINEMARK .. "]", "")
 line = line + (extra or 0)
 if not p.input then
  if line > 1 and line <= p.lines + 1 then
   return p.inputname .. ":" .. (line - 1)
  end
  return nil
 end
 local origins = {n = 0}
 local tokens = "\n" .. _tokenlines(p.input, p.inputname, origins)
 tokens = _include(tokens, _INCLUDE_FILE, function (f)
  return "\n" .. _tokenlines(_readfile(f), f, %origins)
 end)
 tokens = _include(tokens, _INCLUDE_MARKED, function (f)
  local origins = %origins
  return _markedlines(f, function (i, l)
   tinsert(%origins, %f .. ":" .. i)
   return "\003" .. %origins.n
  end)
 end)
 local l = _lines(tokens)
 local _, _, id = strfind(l[line] or "", "\003(%d+)")
 return origins[tonumber(id or 0)]
end

-- Stops at a byte that preprocessing uses as a mark of its own.
function _checkmarks (code)
 local b, _, c = strfind(code, "([\001\002])")
 if b then
  local s = strsub(code, 1, b)
  local l = strfind(s, "\n[^\n]*$") or 0
  _curr_code = strsub(code, l + 1, (strfind(code, "\n", b, 1) or strlen(code) + 1) - 1) .. "\n"
  -- the package text will have one line break more in front
  _curr_where = _where(l + 1, 1)
  error("#invalid character (code " .. strbyte(c) .. ") in the package text")
 end
end

-- Whether the text s has an inclusion line.
function _hasinclusions (s)
 if not strfind(s, _INCLUDE_FILE[3], 1, 1) and not strfind(s, _INCLUDE_MARKED[3], 1, 1) then
  return nil
 end
 return strfind(s, "^[ \t]*%$[<{]") or strfind(s, "\n[ \t]*%$[<{]")
end

-- text: the input (by default, the rest of the current input); stream: the
-- run's stream (stream.lua), or nil to keep the whole tree.
function Package (name, text, stream)
 text = text or read("*a")
 local code = "\n" .. text
 code = _include(code, _INCLUDE_FILE, _wholefile)
 code = _include(code, _INCLUDE_MARKED, _markedtext)
 local t = _Package(_Container({name = name, code = code}))
 _where_package = {input = text, inputname = flags and flags.f or "standard input", package = t}
 if not _hasinclusions(text) then
  _where_package.input = nil
  _where_package.lines = _linecount(text)
 end
 _checkmarks(code)
 -- the package holds the text from here on
 text, code = nil, nil
 push(t)
 t:preprocess()
 if stream then
  stream.package = t
  _stream = stream
 end
 t:parse(t.code)
 pop()
 return t
end

-- Stops at a code block delimiter left without its partner.
function _checkdelimiters (s)
 if strfind(s, "\001", 1, 1) then
  error("#unmatched '$[': code block without its closing '$]'")
 end
 if strfind(s, "\002", 1, 1) then
  error("#unmatched '$]': no code block open")
 end
end

-- gsub of the whole text, skipped when the text lacks the plain mark that
-- every match of p contains (the text would come back unchanged).
function _gsubmarked (s, mark, p, r)
 if not strfind(s, mark, 1, 1) then
  return s
 end
 local t = gsub(s, p, r)
 return t
end

-- The number of line breaks in s, line marks included.
function _linebreaks (s)
 local _, n = gsub(s, "[\n" .. _LINEMARK .. "]", "")
 return n
end

-- A dropped keyword leaves the white space after it; a line break before
-- it goes as well, leaving a line mark.
function _dropword (before, after)
 if before == "\n" or before == _LINEMARK then
  return _LINEMARK .. after
 end
 return after
end

-- Removes every comment, the stretch from a \001 to its matching \002 with
-- the comments nested in it, in one pass; each line break of a comment
-- leaves a line mark. A delimiter without its partner stays.
function _uncomment (s)
 if not strfind(s, "\001", 1, 1) then
  return s
 end
 local opens = {n = 0}
 local cuts = {n = 0}
 -- the next of each delimiter, by plain searches; past the last \002
 -- nothing more is cut
 local open = strfind(s, "\001", 1, 1)
 local b = strfind(s, "\002", 1, 1)
 while b do
  if open and open < b then
   opens.n = opens.n + 1
   opens[opens.n] = open
   open = strfind(s, "\001", open + 1, 1)
  else
   if opens.n > 0 then
    local o = opens[opens.n]
    opens.n = opens.n - 1
    -- this comment holds those cut since its start
    while cuts.n > 0 and cuts[cuts.n - 1] > o do
     cuts.n = cuts.n - 2
    end
    cuts[cuts.n + 1] = o
    cuts[cuts.n + 2] = b
    cuts.n = cuts.n + 2
   end
   b = strfind(s, "\002", b + 1, 1)
  end
 end
 local out = {n = 0}
 local from = 1
 local k = 1
 while k < cuts.n do
  tinsert(out, strsub(s, from, cuts[k] - 1))
  tinsert(out, strrep(_LINEMARK, _linebreaks(strsub(s, cuts[k], cuts[k + 1]))))
  from = cuts[k + 1] + 1
  k = k + 2
 end
 tinsert(out, strsub(s, from))
 return _join(out)
end

-- The zeros that no "$" or "$[" of s is followed by, so that the numbers
-- of placeholders that start with them ("$0...1$", "$[0...1]$") stand for
-- no text of s.
function _placezeros (s)
 local zeros = "0"
 local b, e = strfind(s, "%$%[?0+")
 while b do
  if e - b + 1 >= strlen(zeros) then
   zeros = strrep("0", e - b + 1)
  end
  b, e = strfind(s, "%$%[?0+", e + 1)
 end
 return zeros
end

-- Reduces the text to the language of the parse loop. Verbatim lines and
-- code blocks are set aside while comments and keywords are removed; each
-- leaves a placeholder whose number no text of the package has.
function classPackage:preprocess ()
 local verbatim = {n = 0}
 local blocks = {n = 0}
 local s = "\n" .. self.code
 local zeros = _placezeros(s)
 s = _gsubmarked(s, "$", "\n(%s*%$[^%[%]][^\n]*)", function (l)
  tinsert(%verbatim, l)
  return "\n$" .. %zeros .. %verbatim.n .. "$"
 end)
 s = _gsubmarked(s, "$[", "(\n%s*)%$%[", function (m)
  -- the block's placeholder brings one line break back
  return strrep(_LINEMARK, _linebreaks(m) - 1) .. "\001"
 end)
 s = _gsubmarked(s, "$]", "(\n%s*)%$%]", function (m)
  return "\002" .. strrep(_LINEMARK, _linebreaks(m))
 end)
 s = _gsubmarked(s, "\001", "(%b\001\002)", function (c)
  tinsert(%blocks, c)
  return "\n$[" .. %zeros .. %blocks.n .. "]$"
 end)
 _checkdelimiters(s)
 s = _gsubmarked(s, "//", "//[^\n]*", "")
 s = _gsubmarked(s, "/*", "/%*", "\001")
 s = _gsubmarked(s, "*/", "%*/", "\002")
 s = _uncomment(s)
 s = _gsubmarked(s, "\001", "\001", "/*")
 s = _gsubmarked(s, "\002", "\002", "*/")
 s = _gsubmarked(s, "@", "%s*@%s*", "@")
 s = _gsubmarked(s, "inline", "(%s?)inline(%s)", _dropword)
 s = _gsubmarked(s, "extern", "(%s?)extern(%s)", _dropword)
 s = _gsubmarked(s, "virtual", "(%s?)virtual(%s)", _dropword)
 s = _gsubmarked(s, "public:", "public:", "")
 -- void twice: a match takes the character before it, so the second
 -- of "(void*void*)" is left to the second pass (_retype: the host's
 -- gsub(s, "([^%w_])void%s*%*", "%1_userdata "))
 s = _retype(s, "void", "_userdata ")
 s = _retype(s, "void", "_userdata ")
 s = _retype(s, "char", "_cstring ")
 s = _gsubmarked(s, "$[" .. zeros, "%$%[" .. zeros .. "(%d+)%]%$", function (n)
  return %blocks[tonumber(n)] or "$[" .. %zeros .. n .. "]$"
 end)
 s = _gsubmarked(s, "$" .. zeros, "%$" .. zeros .. "(%d+)%$", function (n)
  return %verbatim[tonumber(n)] or "$" .. %zeros .. n .. "$"
 end)
 self.code = s
end

-- The head comment of the binding and of the header file.
function classPackage:headcomment ()
 output("/*\n")
 output("** Lua binding: " .. self.name .. "\n")
 output("** Generated automatically by " .. GRIBO_VERSION .. " on " .. date() .. ".\n")
 output("*/")
 output("\n")
end

-- The open and close functions have C linkage whatever the binding is
-- compiled as, so C and C++ hosts link with every binding alike.
function classPackage:prototypes ()
 output("/* Exported function */")
 output("#ifdef __cplusplus\nextern \"C\" {\n#endif\nint gribo_" .. self.name .. "_open (lua_State* gribo_S);")
 output("void gribo_" .. self.name .. "_close (lua_State* gribo_S);")
 output("#ifdef __cplusplus\n}\n#endif\n")
 output("\n")
end

-- A frame function whose body would not use its state (no user types, no
-- global to remove) says so, so that it compiles without warnings; the
-- runtime's header leaves the warnings of its includers as they are.
function outunusedstate ()
 output(" (void)gribo_S;")
end

-- The frame of a streamed run: each walk has run on every construct as it
-- was parsed (stream.lua); the frame writes its own lines around the walks'
-- sections. The tag walk writes nothing: here it raises what it kept and
-- completes _usertype.
function classPackage:decltag ()
 _streamsections(_stream)
 _streamraise(0)
 _streamraise(1)
 _streamtypes()
end

function classPackage:preamble ()
 self:headcomment()
 output('#include "gribo.h"\n')
 output("\n")
 self:prototypes()
 _streamcopy(2)
 output("\n/* function to register type */")
 output("static void griboI_reg_types (lua_State* gribo_S)")
 output("{")
 if not next(_usertype, nil) then
  outunusedstate()
 end
 foreach(_usertype, function (n)
  output(' gribo_usertype(gribo_S,"' .. n .. '");')
 end)
 output("}")
 output("\n")
end

function classPackage:supcode ()
 _streamcopy(3)
end

function classPackage:register ()
 output("/* Open function */")
 output("int gribo_" .. self.name .. "_open (lua_State* gribo_S)")
 output("{")
 output(" gribo_open(gribo_S);")
 output(" griboI_reg_types(gribo_S);")
 _streamcopy(4)
 output(" return 1;")
 output("}")
end

-- The close function; its walk tells whether it wrote, so that an empty
-- body is known.
function classPackage:unregister ()
 output("/* Close function */")
 output("void gribo_" .. self.name .. "_close (lua_State* gribo_S)")
 output("{")
 _streamcopy(5)
 if not _stream.written then
  outunusedstate()
 end
 output("}")
end

-- The header compiles on its own: an include guard, and gribo.h for lua_State.
function classPackage:header ()
 local guard = "gribo_" .. self.name .. "_bind_h"
 self:headcomment()
 output("#ifndef " .. guard .. "\n")
 output("#define " .. guard .. "\n")
 output("\n")
 output('#include "gribo.h"\n')
 output("\n")
 self:prototypes()
 output("#endif\n")
end

function classPackage:print ()
 print("Package: " .. self.name)
 self:each("print", "", "")
end
