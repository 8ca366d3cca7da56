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
  local h, msg = openfile(name, "r")
  if not h then
   error("#" .. msg .. ": " .. name)
  end
  s = read(h, "*a")
  closefile(h)
  _included[name] = s
 end
 return s
end

-- Inclusion lines: "$<file>" takes the whole file, "${file}" its marked text.
-- Each has its pattern over the text and its pattern for one line.
_INCLUDE_FILE = {"\n[ \t]*%$<([^\n]-)>[ \t\r]*\n", "^[ \t]*%$<(.-)>[ \t\r]*$"}
_INCLUDE_MARKED = {"\n[ \t]*%${([^\n]-)}[ \t\r]*\n", "^[ \t]*%${(.-)}[ \t\r]*$"}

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

-- Repeats the substitution of inclusion lines until a pass makes none.
function _include (s, p, body)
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

-- The text that "${file}" takes from a header: its export lines (the part
-- before the marker, without the "/*" of a comment that holds the marker),
-- then the lines of each begin/end region.
function _markedtext (f)
 local s = "\n" .. _readfile(f) .. "\n"
 local exports = gsub(s, "([^\n]*)\n", function (l)
  local p = strfind(strlower(l), "gribo_export", 1, 1)
  if p then
   return gsub(strsub(l, 1, p - 1), "/%*[ \t]*$", "") .. "\n"
  end
  return ""
 end)
 local low = strlower(s)
 local regions = ""
 local pos = 1
 while 1 do
  local b = strfind(low, "gribo_begin", pos, 1)
  if not b then
   break
  end
  local first = strfind(s, "\n", b, 1) + 1
  -- the line holding the end marker: the first line after the begin line
  local e = strfind(low, "gribo_end", first, 1)
  if not e then
   break
  end
  local ls = first
  while 1 do
   local nl = strfind(s, "\n", ls, 1)
   if nl >= e then
    break
   end
   ls = nl + 1
  end
  regions = regions .. "\n" .. strsub(s, first, ls - 1)
  pos = strfind(s, "\n", e, 1) + 1
 end
 return "\n" .. exports .. regions
end

function Package (name)
 local code = "\n" .. read("*a")
 code = _include(code, _INCLUDE_FILE, _wholefile)
 code = _include(code, _INCLUDE_MARKED, _markedtext)
 local t = _Package(_Container({name = name, code = code}))
 push(t)
 t:preprocess()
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

-- Reduces the text to the language of the parse loop. Verbatim lines and
-- code blocks are set aside while comments and keywords are removed.
function classPackage:preprocess ()
 local verbatim = {n = 0}
 local blocks = {n = 0}
 local s = "\n" .. self.code
 s = _gsubmarked(s, "$", "\n(%s*%$[^%[%]][^\n]*)", function (l)
  tinsert(%verbatim, l)
  return "\n$" .. %verbatim.n .. "$"
 end)
 s = _gsubmarked(s, "$[", "\n%s*%$%[", "\001")
 s = _gsubmarked(s, "$]", "\n%s*%$%]", "\002")
 s = _gsubmarked(s, "\001", "(%b\001\002)", function (c)
  tinsert(%blocks, c)
  return "\n$[" .. %blocks.n .. "]$"
 end)
 _checkdelimiters(s)
 s = _gsubmarked(s, "//", "//[^\n]*", "")
 s = _gsubmarked(s, "/*", "/%*", "\001")
 s = _gsubmarked(s, "*/", "%*/", "\002")
 s = _gsubmarked(s, "\001", "%b\001\002", "")
 s = _gsubmarked(s, "\001", "\001", "/*")
 s = _gsubmarked(s, "\002", "\002", "*/")
 s = _gsubmarked(s, "@", "%s*@%s*", "@")
 s = _gsubmarked(s, "inline", "%s?inline(%s)", "%1")
 s = _gsubmarked(s, "extern", "%s?extern(%s)", "%1")
 s = _gsubmarked(s, "virtual", "%s?virtual(%s)", "%1")
 s = _gsubmarked(s, "public:", "public:", "")
 s = _gsubmarked(s, "void", "([^%w_])void%s*%*", "%1_userdata ")
 s = _gsubmarked(s, "void", "([^%w_])void%s*%*", "%1_userdata ")
 s = _gsubmarked(s, "char", "([^%w_])char%s*%*", "%1_cstring ")
 s = _gsubmarked(s, "$[", "%$%[(%d+)%]%$", function (n)
  return %blocks[tonumber(n)] or "$[" .. n .. "]$"
 end)
 s = _gsubmarked(s, "$", "%$(%d+)%$", function (n)
  return %verbatim[tonumber(n)] or "$" .. n .. "$"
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

function classPackage:prototypes ()
 output("/* Exported function */")
 output("int gribo_" .. self.name .. "_open (lua_State* gribo_S);")
 output("void gribo_" .. self.name .. "_close (lua_State* gribo_S);")
 output("\n")
end

function classPackage:preamble ()
 self:headcomment()
 output('#include "gribo.h"\n')
 output("\n")
 self:prototypes()
 self:each("preamble")
 output("\n/* function to register type */")
 output("static void griboI_reg_types (lua_State* gribo_S)")
 output("{")
 foreach(_usertype, function (n)
  output(' gribo_usertype(gribo_S,"' .. n .. '");')
 end)
 output("}")
 output("\n")
end

function classPackage:register ()
 output("/* Open function */")
 output("int gribo_" .. self.name .. "_open (lua_State* gribo_S)")
 output("{")
 output(" gribo_open(gribo_S);")
 output(" griboI_reg_types(gribo_S);")
 self:each("register")
 output(" return 1;")
 output("}")
end

function classPackage:unregister ()
 output("/* Close function */")
 output("void gribo_" .. self.name .. "_close (lua_State* gribo_S)")
 output("{")
 self:each("unregister")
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
