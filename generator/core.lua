-- Generator core: type tables, the feature class mechanism, the error
-- handler, type lookup helpers, the output routine and classFeature.

-- C type (as spelled after preprocessing) -> kind of Lua value
_basic = {
 ["void"] = "",
 ["char"] = "number",
 ["int"] = "number",
 ["short"] = "number",
 ["long"] = "number",
 ["float"] = "number",
 ["double"] = "number",
 ["_cstring"] = "string",
 ["_userdata"] = "userdata",
 ["char*"] = "string",
 ["void*"] = "userdata",
 ["bool"] = "bool",
 ["LUA_VALUE"] = "value",
}

-- How an argument is tested and read, by kind of Lua value: tag is the tag
-- expression that generated code hands to the type test (gribo_istype),
-- ctype the C type through which it reads the value (gribo_get<kind>).
-- This is the generator's half of the rule; what each tag accepts is
-- istype in lib/gribo_tt.c, with its inline fast path in lib/gribo.h kept
-- equal to it by tests/lib/fast_test.cpp. Integer types are tested for
-- their range instead (classDeclaration:inttype, gribo_isinteger), arrays
-- as tables and objects by gribo_isobject (classDeclaration:outchecktype).
_kinds = {
 [""] = {tag = ""},  -- void
 number = {tag = "LUA_TNUMBER", ctype = "double"},
 string = {tag = "LUA_TSTRING", ctype = "const char*"},
 userdata = {tag = "LUA_TUSERDATA", ctype = "void*"},
 bool = {tag = 'gribo_tag(gribo_S,"bool")', ctype = "int"},
 value = {},  -- LUA_VALUE: any value, handed over as its stack index
}

-- Standard number types that need no typedef in a package (one of the
-- package's own typedefs still wins: lookup resolves typedefs first).
foreach({"unsigned", "signed", "size_t", "ssize_t", "ptrdiff_t", "intptr_t",
 "uintptr_t", "int8_t", "uint8_t", "int16_t", "uint16_t", "int32_t",
 "uint32_t", "int64_t", "uint64_t"}, function (_, t)
 _basic[t] = "number"
end)

-- user type names met so far (name -> name)
_usertype = {}

-- Every feature object and every class table but the root carries this tag;
-- a missing field is looked up in the table's _base, up to classFeature.
gribo_tag = newtag()

function gribo_index (t, f)
 if f == "_base" then
  return gribo_old_index(t, f)
 end
 return t._base[f]
end

gribo_old_index = settagmethod(gribo_tag, "index", gribo_index)

-- Writes a report to standard error: a user error (leading "#") with the
-- first line of the code being processed and where it starts, or an
-- internal error. kind: "warning: " for a warning, else nil.
function _report (s, kind)
 local out = _OUTPUT
 _OUTPUT = _STDERR
 if type(s) ~= "string" then
  s = tostring(s)
 end
 if strsub(s, 1, 1) == "#" then
  write("\n** gribo: " .. (kind or "") .. strsub(s, 2) .. ".\n\n")
  local code = _curr_code
  if code then
   -- a span of the text being parsed (_curr_span)
   if type(code) == "table" then
    code = strsub(code[1], code[2], code[3])
   end
   -- the first line after the leading white space; without a line break
   -- after it, the rest of the text
   local b = strfind(code, "%S") or 1
   local _, _, line = strfind(code, "^(.-\n)", b)
   if not line then
    line = strsub(code, b)
   end
   line = gsub(line, "_userdata", "void*")
   line = gsub(line, "_cstring", "char*")
   line = gsub(line, _LINEMARK, "")
   write("Code being processed:\n" .. line .. "\n")
   local where = _curr_where
   if not where and _curr_at and _where then
    where = _where(_curr_at + b - 1)
   end
   if where then
    write(where .. "\n")
   end
  end
 else
  write("\n** gribo internal error: " .. s .. ".\n\n")
 end
 _OUTPUT = out
end

-- The error handler: every error raised ends the run, which then fails.
function gribo_error (s)
 -- the host keeps the run's result (absent when the scripts run alone)
 if _runfailed then
  _runfailed()
 end
 _report(s)
end

-- A warning: reported like a user error but marked as a warning, and the
-- run goes on (its status stays 0).
function gribo_warning (s)
 _report(s, "warning: ")
end

-- Stands for a line break that preprocessing removed, so that lines keep
-- their numbers; white space to every pattern.
_LINEMARK = "\011"

_ERRORMESSAGE = gribo_error

-- Adds a name to the user types unless it is already a known type.
function regtype (t)
 if not istype(t) then
  _usertype[t] = t
 end
 return t
end

-- Enters a user type that the tag walk meets (streamed walks keep theirs
-- apart, stream.lua).
function _tagtype (t)
 _usertype[t] = t
end

-- The type as generated code spells it, its tag expression, and for a
-- basic type other than void its kind (isbasic).
function tagvar (t, c)
 if t == "" or t == "void" then
  return t, 0
 end
 local m, ft = findtypedef(t)
 local kind = isbasic(ft)
 if kind then
  return ft, _kinds[kind].tag, kind
 end
 local const = c and c ~= ""
 if strfind(m, "const", 1, 1) then
  const = 1
 end
 -- the final type is a user type, also when a typedef names it after
 -- itself (typedef struct X X)
 _tagtype(ft)
 if const then
  ft = "const " .. ft
 end
 return ft, 'gribo_tag(gribo_S,"' .. ft .. '")'
end

-- Kind and C conversion type of a basic type (typedefs resolved), or nil.
-- A basic name that no typedef has taken is its own answer; the kind of
-- every other name is remembered with the container's resolved names (0
-- for none).
function isbasic (t)
 local basic = _basic[t]
 if basic and not _basictaken[t] then
  return basic, _kinds[basic].ctype
 end
 local c = classContainer.curr
 local cache = c and (_typecache[c] or _typecacheof(c))
 local kind = cache and cache.kinds[t]
 if not kind then
  local m, ft = findtypedef(t)
  kind = _basic[ft] or 0
  if cache and t then
   cache.kinds[t] = kind
  end
 end
 if kind ~= 0 then
  return kind, _kinds[kind].ctype
 end
 return nil
end

function istype (t)
 return _basic[t] or _usertype[t] or istypedef(t)
end

-- Codes of the white-space characters (those of %s).
_space = {[9] = 1, [10] = 1, [11] = 1, [12] = 1, [13] = 1, [32] = 1}

-- Removes leading and trailing white space. A text that neither starts
-- nor ends with white space is returned as it is; otherwise one greedy
-- run to the end of the text steps back over the trailing white space.
function trim (s)
 if s == "" then
  return s
 end
 if not %_space[%strbyte(s, 1)] and not %_space[%strbyte(s, -1)] then
  return s
 end
 local _, _, t = %strfind(s, "^%s*(.*%S)")
 return t or ""
end

-- For each separator pattern met: the pattern of one piece, and whether the
-- separator is plain text (then a text without it is one piece).
_split_piece = {}
_split_plain = {}

-- Splits at the pattern p; the pieces are trimmed.
function split (s, p)
 local pat = _split_piece[p]
 if not pat then
  pat = "^%s*(.-)%s*" .. p .. "%s*"
  _split_piece[p] = pat
  _split_plain[p] = not strfind(p, "[%^%$%*%+%?%.%(%)%[%]%%%-]")
 end
 if _split_plain[p] then
  if not strfind(s, p, 1, 1) then
   return {trim(s); n = 1}
  end
  return _splitplain(trim(s), p)
 end
 s = trim(s)
 local t = {n = 0}
 local pos = 1
 while 1 do
  local b, e, c = strfind(s, pat, pos)
  if not b or e < pos then
   break
  end
  t.n = t.n + 1
  t[t.n] = c
  pos = e + 1
 end
 t.n = t.n + 1
 t[t.n] = strsub(s, pos)
 return t
end

-- split at plain text p, of a text s without outer white space: each
-- search finds the first p with the white space around it, which is where
-- the pattern's piece ends and the next one starts (a piece starts after
-- white space, and its end before the white space that the search takes).
_split_around = {}

function _splitplain (s, p)
 local around = _split_around[p]
 if not around then
  around = "%s*" .. gsub(p, "(%p)", "%%%1") .. "%s*"
  _split_around[p] = around
 end
 local t = {n = 0}
 local pos = 1
 local b, e = strfind(s, around)
 while b do
  t.n = t.n + 1
  t[t.n] = strsub(s, pos, b - 1)
  pos = e + 1
  b, e = strfind(s, around, pos)
 end
 t.n = t.n + 1
 t[t.n] = strsub(s, pos)
 return t
end

-- Joins the elements f to l of a list with single blanks.
function concat (t, f, l)
 local s = ""
 local i = f
 while i <= l do
  if i > f then
   s = s .. " "
  end
  s = s .. t[i]
  i = i + 1
 end
 return s
end

-- The output rule: a blank between a word-like fragment and what precedes it
-- (unless that ends in "(", "," or a quote), a line break after a last
-- fragment ending in one of / ) ; { }. Only the first and last characters
-- are looked at; write itself gives numbers their decimal text.
_output_glue = {["("] = 1, [","] = 1, ['"'] = 1}
_output_eol = {["/"] = 1, [")"] = 1, [";"] = 1, ["{"] = 1, ["}"] = 1}

-- Codes of the characters that begin a word-like fragment.
_output_word = {[strbyte("_")] = 1, [strbyte("~")] = 1}
do
 local c = strbyte("A")
 while c <= strbyte("Z") do
  _output_word[c] = 1
  _output_word[c + 32] = 1
  c = c + 1
 end
end

-- Codes of the characters after which no blank comes, and of those that
-- end a line, for fragments looked at by code.
_output_gluecode = {}
_output_eolcode = {}
foreach(_output_glue, function (c) _output_gluecode[strbyte(c)] = 1 end)
foreach(_output_eol, function (c) _output_eolcode[strbyte(c)] = 1 end)

-- The one-character text of each code met at a fragment's end, so that
-- the rule's state after a fragment comes from the code already read.
_output_char = {}

-- Up to eight fragments, so that a call builds no table of arguments; a
-- ninth is refused rather than dropped. The tables of the rule and the
-- string functions are upvalues; write is read as a global. A write that
-- fails stops the run.
function output (f1, f2, f3, f4, f5, f6, f7, f8, f9)
 if f2 then
  if f9 then
   error("output takes at most eight fragments")
  end
  return _outfragments({f1, f2, f3, f4, f5, f6, f7, f8})
 end
 if not f1 or f1 == "" then
  return
 end
 local cont = _cont
 local blank = cont and not %_output_glue[cont] and %_output_word[%strbyte(f1)]
 local ok, msg
 local last = %strbyte(f1, -1)
 if %_output_eolcode[last] then
  if blank then
   ok, msg = write(" ", f1, "\n")
  else
   ok, msg = write(f1, "\n")
  end
  _cont = nil
 else
  if blank then
   ok, msg = write(" ", f1)
  else
   ok, msg = write(f1)
  end
  local c = %_output_char[last]
  if not c then
   c = %strsub(f1, -1)
   %_output_char[last] = c
  end
  _cont = c
 end
 if not ok then
  _writefailed(msg)
 end
end

-- The text that a call writing s alone gives after a glue character (no
-- blank before s): s, with a line break when its end asks for one.
function outcalltext (s)
 if s ~= "" and %_output_eolcode[%strbyte(s, -1)] then
  return s .. "\n"
 end
 return s
end

-- Two fragments as output writes them in turn, neither empty: a blank
-- between them when a ends in no glue character and b begins like a word.
function outjoined (a, b)
 if not %_output_gluecode[%strbyte(a, -1)] and %_output_word[%strbyte(b)] then
  return a .. " " .. b
 end
 return a .. b
end

-- The text that output(" ", s) writes at the start of a line, for s not
-- empty: lines gathered into one output call are built of these, each by
-- one concatenation. (Two blanks are joined once: the embedding of the
-- scripts reduces runs of blanks.)
_output_twoblanks = " " .. " "

function outindented (s)
 local lead = " "
 if %_output_word[%strbyte(s)] then
  lead = %_output_twoblanks
 end
 if %_output_eolcode[%strbyte(s, -1)] then
  return lead .. s .. "\n"
 end
 return lead .. s
end

-- Several fragments (the list all): their text by the rule, written at
-- once. Whether a blank may come before a fragment depends on the last
-- character of the fragment before it that is not empty, or on _cont.
function _outfragments (all)
 local n = 8
 while not all[n] do
  n = n - 1
 end
 local text = ""
 local cont = _cont
 local glued = not cont or %_output_glue[cont]
 local last
 local i = 1
 while i <= n do
  local f = all[i]
  if f ~= "" then
   if not glued and %_output_word[%strbyte(f)] then
    text = text .. " " .. f
   else
    text = text .. f
   end
   glued = %_output_gluecode[%strbyte(f, -1)]
   last = f
  end
  i = i + 1
 end
 if not last then
  return
 end
 local ok, msg
 if all[n] ~= "" and %_output_eolcode[%strbyte(all[n], -1)] then
  ok, msg = write(text, "\n")
  _cont = nil
 else
  ok, msg = write(text)
  _cont = %strsub(last, -1)
 end
 if not ok then
  _writefailed(msg)
 end
end

-- A whole line, which output would write as it stands: a text that starts
-- with a blank and ends in ";" (no blank comes before it, a line break
-- after it). Callers write that start and end out in the text's literals.
-- The text comes in up to seven pieces, written in turn rather than joined
-- first; an eighth is refused rather than dropped.
function outline (a, b, c, d, e, f, g, h)
 local ok, msg
 if d then
  if h then
   error("outline takes at most seven pieces")
  elseif g then
   ok, msg = write(a, b, c, d, e, f, g, "\n")
  elseif f then
   ok, msg = write(a, b, c, d, e, f, "\n")
  elseif e then
   ok, msg = write(a, b, c, d, e, "\n")
  else
   ok, msg = write(a, b, c, d, "\n")
  end
 elseif c then
  ok, msg = write(a, b, c, "\n")
 elseif b then
  ok, msg = write(a, b, "\n")
 else
  ok, msg = write(a, "\n")
 end
 _cont = nil
 if not ok then
  _writefailed(msg)
 end
end

-- Direct writes (verbatim lines): no blank, no line break added.
function outwrite (s)
 local ok, msg = write(s)
 if not ok then
  _writefailed(msg)
 end
end

-- The line of the unregistering code that removes the global name: its
-- text is _UNSET_HEAD .. name .. _UNSET_TAIL.
_UNSET_HEAD = ' lua_pushnil(gribo_S); lua_setglobal(gribo_S,"'
_UNSET_TAIL = '");'

function outunsetglobal (name)
 outline(%_UNSET_HEAD, name, %_UNSET_TAIL)
end

-- The registering functions' argument that names the enclosing table:
-- its name quoted, or NULL for a global. Each holder's text is made once.
_parentargs = {}

function parentarg (name)
 if name then
  return %_parentargs[name] or _quoteparent(name)
 end
 return "NULL"
end

function _quoteparent (name)
 local text = '"' .. name .. '"'
 _parentargs[name] = text
 return text
end

-- Stops the run at the first write that fails, naming the output: a
-- section of the stream's walks, else the run's output.
function _writefailed (msg)
 error("#" .. msg .. ": " .. (_streamoutname(_OUTPUT) or _outname or "standard output"))
end

-- The root of every feature class.
classFeature = {}

function classFeature:decltag ()
end

function classFeature:preamble ()
end

function classFeature:supcode ()
end

function classFeature:register ()
end

function classFeature:unregister ()
end

-- The root's operations that do nothing, by name.
_emptyops = {}
foreach({"decltag", "preamble", "supcode", "register", "unregister"}, function (_, op)
 _emptyops[op] = classFeature[op]
end)

-- A feature in a container holds its parent, which no class table holds:
-- the plain read finds it at once, and for a feature without one (the
-- package) climbs the chain of bases to nil.
function classFeature:inparent (kind)
 local p = self.parent
 if p and p.type == kind then
  return p.name
 end
 return nil
end

function classFeature:inclass ()
 return classFeature.inparent(self, "class")
end

function classFeature:inmodule ()
 return classFeature.inparent(self, "module")
end

-- The name of the class or module that holds the feature, or nil: inclass
-- or inmodule, with one read of the parent.
function classFeature:inholder ()
 local p = self.parent
 if p and (p.type == "class" or p.type == "module") then
  return p.name
 end
 return nil
end

-- C name of a generated function: the prefix, each enclosing container's
-- name, then the feature's Lua name (or its name). No class overrides it;
-- a Lua name is read without the inherited lookup, and so is the parent of
-- an enclosing container (incontainer set: the package has none); a
-- feature's own parent is read as inparent reads it.
function classFeature:cfuncname (n, incontainer)
 local p
 if incontainer then
  p = rawget(self, "parent")
 else
  p = self.parent
 end
 if p then
  n = classFeature.cfuncname(p, n, 1)
 end
 return n .. "_" .. (rawget(self, "lname") or self.name)
end

-- Class tables made by _class, in order.
_classes = {n = 0}

-- A class table deriving from base.
function _class (base, t)
 t._base = base
 settag(t, gribo_tag)
 tinsert(_classes, t)
 return t
end

-- Copies into each class table the operations it inherits (the nearest
-- base's), so that a method is found one step from the object instead of
-- at the end of the chain; lookups give what they gave. Done once, when
-- the first feature is made: every script has defined its operations by
-- then. Fields that are not functions are left to the chain.
function _flattenclasses ()
 _classes.flat = 1
 local i = 1
 while i <= _classes.n do
  local c = _classes[i]
  local b = rawget(c, "_base")
  while b do
   foreach(b, function (k, v)
    if type(v) == "function" and rawget(%c, k) == nil then
     rawset(%c, k, v)
    end
   end)
   b = rawget(b, "_base")
  end
  i = i + 1
 end
end
