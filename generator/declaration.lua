-- Declarations: one C declarator (variable, array, parameter or function
-- head) split into named parts, and the pieces of C that wrappers use.

classDeclaration = _class(classFeature, {
 mod = "",
 type = "",
 ptr = "",
 name = "",
 dim = "",
 ret = "",
 def = "",
})

-- The words of a text, as a list. Two words, the common case, are found
-- by one search.
function classDeclaration.words (s)
 local _, _, a, b = strfind(s, "^%s*(%S+)%s+(%S+)%s*$")
 if a then
  return {a, b; n = 2}
 end
 return classDeclaration.wordlist(s)
end

-- The words of a text, found one by one.
function classDeclaration.wordlist (s)
 local w = {n = 0}
 local n = 0
 local _, e, x = strfind(s, "(%S+)")
 while e do
  n = n + 1
  w[n] = x
  _, e, x = strfind(s, "(%S+)", e + 1)
 end
 w.n = n
 if n == 0 then w = {""; n = 1} end
 return w
end

-- Type word and modifiers of a piece of declarator: the last word is the
-- type, the words before it are the modifiers. Pieces repeat (the types
-- of a package's parameters), so each one's result is remembered.
classDeclaration.typemods = {}

function classDeclaration.typemod (piece)
 local known = classDeclaration.typemods[piece]
 if known then
  return known[1], known[2]
 end
 local w = classDeclaration.words(piece)
 local type, mod = w[w.n], concat(w, 1, w.n - 1)
 classDeclaration.typemods[piece] = {type, mod}
 return type, mod
end

-- split, for the common case of a text without the separator's mark.
function classDeclaration.cut (s, mark, p)
 if not strfind(s, mark, 1, 1) then return {s; n = 1} end
 return split(s, p)
end

-- A pointer followed by a reference or by a second pointer: the marks and
-- the patterns that split there.
classDeclaration.twice = {{"&", "%*%s*&"}, {"*", "%*%s*%*"}}

-- Builds a declaration of kind "var" or "func" from its text. Parameter
-- texts repeat, so the parts of a var without marks and with a name of its
-- own are remembered for the current container's type cache (a new
-- typedef or another container ends the memo). Such a name was no type
-- when it was parsed; a user type of that name met since makes the text
-- parse anew. A memo starts at its cache's second var (one typedef per
-- function would end each one unused).
_declmemo = 0
_declmemo_cache = nil
-- texts in the memo (kept apart: a text may be any name, "n" too)
_declmemo_count = 0

function Declaration (s, kind)
 local memo
 if kind == "var" then
  local c = classContainer.curr
  local cache = c and (_typecache[c] or _typecacheof(c))
  if cache ~= _declmemo_cache then
   _declmemo_cache = cache
   _declmemo = 0
  elseif cache then
   memo = _declmemo
   if memo == 0 then
    memo = {}
    _declmemo = memo
    _declmemo_count = 0
   else
    local e = memo[s]
    if e and not _usertype[e.name] then
     local t = {kind = "var", type = e.type, mod = e.mod, name = e.name, ptr = e.ptr, ret = e.ret, dim = "", def = "",
      lname = e.name, tag = nil, basic = 0, refptr = e.refptr, _base = classDeclaration}
     settag(t, gribo_tag)
     return t
    end
   end
  end
 end
 -- whether the text holds a default, a dimension or a Lua name: without
 -- any, the steps that look for them are skipped
 local eq = strfind(s, "=", 1, 1)
 local marks = eq or strfind(s, "[", 1, 1) or strfind(s, "@", 1, 1)
 _declmemo_text = memo and not marks and s
 if eq then s = gsub(s, "%s*=%s*", "=") end
 if kind == "var" and (s == "" or s == "void") then
  return _Declaration(kind, "void", "", "", "", "", marks)
 end
 local star, amp = strfind(s, "*", 1, 1), strfind(s, "&", 1, 1)
 if star or amp then
  local d = classDeclaration.pointer(s, kind, star, amp, marks)
  if d then return d end
 end
 -- two words, the common case, are read without a list
 local _, _, a, b = strfind(s, "^%s*(%S+)%s+(%S+)%s*$")
 if a then
  if kind ~= "var" then return _Declaration(kind, a, "", b, "", "", marks) end
  if istype(b) then return _Declaration(kind, b, a, "", "", "", marks) end
  return _Declaration(kind, a, "", b, "", "", marks, 1)
 end
 local w = classDeclaration.wordlist(s)
 local n = w.n
 local mod = ""
 if kind == "var" and istype(w[n]) then
  -- no name: every word before the type is a modifier
  if n > 1 then mod = concat(w, 1, n - 1) end
  return _Declaration(kind, w[n], mod, "", "", "", marks)
 end
 if n > 2 then mod = concat(w, 1, n - 2) end
 if kind == "var" then
  -- the name is known to be no type
  return _Declaration(kind, w[n - 1] or "", mod, w[n], "", "", marks, 1)
 end
 if n >= 2 then
  return _Declaration(kind, w[n - 1], mod, w[n], "", "", marks)
 end
 return _Declaration(kind, "", "", w[n], "", "", marks)
end

-- The declaration of a text holding "&" or "*" (where the first of each
-- stands, or nil) that splits at a pointer or a reference, or nil. marks:
-- whether the text holds "=", "[" or "@".
function classDeclaration.pointer (s, kind, star, amp, marks)
 local typemod = classDeclaration.typemod
 local twice = classDeclaration.twice
 -- the searches of a split that cannot find its pattern are skipped: a
 -- pointer followed by a reference needs both marks, by a pointer two stars
 local star2 = star and strfind(s, "*", star + 1, 1)
 local i = 1
 while i <= 2 do
  if (i == 1 and star and amp) or (i == 2 and star2) then
   local t = split(s, twice[i][2])
   if t.n == 2 then
    if kind == "func" then error("#invalid function return type: " .. s) end
    local type, mod = typemod(t[1])
    return _Declaration(kind, type, mod, t[2], "*", twice[i][1], marks)
   end
  end
  i = i + 1
 end
 if amp then
  local t = split(s, "&")
  if t.n == 2 then
   local type, mod = typemod(t[1])
   return _Declaration(kind, type, mod, t[2], "&", "", marks)
  end
 end
 if not star then
  return nil
 end
 -- stars inside brackets belong to a dimension, not to a pointer
 local hidden = s
 if marks and strfind(s, "[", 1, 1) then
  hidden = gsub(s, "(%b[])", function (b) local h = gsub(b, "%*", "\1") return h end)
 end
 if hidden ~= s then
  local t = classDeclaration.cut(hidden, "*", "%*")
  if t.n == 2 then
   local type, mod = typemod(gsub(t[1], "\1", "*"))
   local name = gsub(t[2], "\1", "*")
   return _Declaration(kind, type, mod, name, "*", "", marks)
  end
  return nil
 end
 -- a star at plain text: a split at the pattern of a star gives two
 -- pieces only when it is the one star
 if star2 then
  return nil
 end
 local type, mod = typemod(trim(strsub(s, 1, star - 1)))
 return _Declaration(kind, type, mod, trim(strsub(s, star + 1)), "*", "", marks)
end

-- A declaration of its parts; marks: whether the text held "=", "[" or
-- "@" (without any, the name holds none); untyped: the name is known to be
-- no type. A declaration holds every text field itself, so that reading
-- one needs no lookup in its class, and its table is made at the size of
-- the fields that the steps after it add.
function _Declaration (kind, type, mod, name, ptr, ret, marks, untyped)
 local t = {kind = kind, type = type, mod = mod, name = name, ptr = ptr, ret = ret, dim = "", def = "",
  lname = nil, tag = nil, basic = 0, _base = classDeclaration}
 if name ~= "" then
  if not marks then
   t.lname = name
  else
   if strfind(name, "@", 1, 1) then
    local n = split(name, "@")
    t.name = n[1]
    t.lname = n[2] or n[1]
   else
    t.lname = name
   end
   if strfind(t.lname, "[", 1, 1) then t.lname = gsub(t.lname, "%[.-%]", "") end
  end
 end
 -- (as _member gives, with the class already set; the first feature made may be
 -- a declaration)
 if not _classes.flat then _flattenclasses() end
 settag(t, gribo_tag)
 classDeclaration.checkname(t, marks, untyped)
 classDeclaration.checktype(t)
 -- a name that checkname moved or invented is not remembered
 if _declmemo_text and t.name == name then classDeclaration.remembertext(_declmemo_text, t) end
 return t
end

-- At most this many texts are remembered at once.
_DECL_MEMO_SIZE = 512

-- Remembers the parts of the var of text s (see Declaration).
function classDeclaration.remembertext (s, t)
 local memo = _declmemo
 if _declmemo_count >= _DECL_MEMO_SIZE then
  memo = {}
  _declmemo = memo
  _declmemo_count = 0
 end
 _declmemo_count = _declmemo_count + 1
 memo[s] = {type = t.type, mod = t.mod, name = t.name, ptr = t.ptr, ret = t.ret, refptr = rawget(t, "refptr")}
end

function create_varname ()
 if not _varnumber then _varnumber = 0 end
 _varnumber = _varnumber + 1
 return "gribo_var_" .. _varnumber
end

-- Fixes the name: a name split from its brackets, the default value, the
-- dimension and the invented name of an unnamed parameter. untyped: the
-- name is known to be no type (a name that marks leave as it is).
function classDeclaration:checkname (marks, untyped)
 if marks then
  untyped = nil
  classDeclaration.checkmarks(self)
 end
 if self.type ~= "" and self.type ~= "void" and self.name == "" then
  self.name = create_varname()
  if not self.lname then self.lname = self.name end
 elseif self.kind == "var" then
  if self.type == "" and self.name ~= "" then
   self.type = self.name
   self.name = create_varname()
  elseif not untyped and istype(self.name) then
   if self.type == "" then self.type = self.name else self.type = self.type .. " " .. self.name end
   self.name = create_varname()
  end
 end
end

-- The parts of a name held by its marks: a name split from its brackets,
-- the default value and the dimension.
function classDeclaration:checkmarks ()
 if strsub(self.name, 1, 1) == "[" and not istype(self.type) then
  local renamed = self.lname ~= gsub(self.name, "%[.-%]", "")
  self.name = self.type .. self.name
  self.type, self.mod = classDeclaration.typemod(self.mod)
  if not renamed then self.lname = gsub(self.name, "%[.-%]", "") end
 end
 if strfind(self.name, "=", 1, 1) then
  local d = split(self.name, "=")
  if d.n == 2 then
   self.name = d[1]
   self.def = d[2]
  end
 end
 if strfind(self.name, "[", 1, 1) then
  local b, e, dim = strfind(self.name, "%[(.-)%]")
  if b then
   self.name = strsub(self.name, 1, b - 1)
   self.dim = dim
  end
 end
end

-- Pointers to basic types become returned values; user types are
-- registered (a basic type, typedefs resolved, is a known type); the
-- rewritten pointer words get their C spelling back.
function classDeclaration:checktype ()
 local type = self.type
 local kind = isbasic(type)
 if kind and self.ptr ~= "" then
  -- a reference to a pointer to a basic value needs a pointer to refer to
  if self.ptr == "*" and self.ret == "&" then self.refptr = 1 end
  self.ret = self.ptr
  self.ptr = ""
 end
 if self.dim ~= "" then
  if self.ret ~= "" then
   error("#invalid parameter: cannot return an array of values")
  end
  if kind == "value" then
   error("#invalid array: LUA_VALUE has no meaning outside a call: " .. self.name)
  end
 end
 if not kind and type ~= "" then regtype(type) end
 if type == "_userdata" then self.type = "void*"
 elseif type == "_cstring" then self.type = "char*" end
end

-- What the walks remember of the texts they make, for one container's
-- resolved type names (a new typedef or another current container starts
-- anew): tags, by type then modifiers, each declaration's tag and basic
-- kind; results, the texts of a function's result; types, how many types
-- these two hold; params, by key, the texts of a parameter (function.lua),
-- with count, how many it holds. None is made for the first uses in a
-- span: a package with one typedef per function would end each one unused.
_walkmemo_cache = nil
_walkmemo_uses = 0
_walkmemo = nil
_WALK_MEMO_START = 8
-- At most this many types are held in tags and results at once.
_WALK_MEMO_TYPES = 512

-- The walk memo, or nil.
function walkmemo ()
 local c = classContainer.curr
 local cache = c and (_typecache[c] or _typecacheof(c))
 if cache ~= _walkmemo_cache then
  _walkmemo_cache = cache
  _walkmemo_uses = 0
  _walkmemo = nil
  return nil
 end
 local memo = _walkmemo
 if memo or not cache then return memo end
 _walkmemo_uses = _walkmemo_uses + 1
 if _walkmemo_uses < _WALK_MEMO_START then return nil end
 memo = {tags = {}, results = {}, types = 0, params = {}, count = 0}
 _walkmemo = memo
 return memo
end

-- The entry of type in the walk memo's table field ("tags" or "results"),
-- made for a type the memo lacks: the types that both tables hold are
-- counted, and both are emptied once _WALK_MEMO_TYPES are held.
function walkmemonew (memo, field, type)
 if memo.types >= _WALK_MEMO_TYPES then
  memo.tags = {}
  memo.results = {}
  memo.types = 0
 end
 memo.types = memo.types + 1
 local e = {}
 memo[field][type] = e
 return e
end

-- The tag of the type, and its basic kind (isbasic, 0 for a user
-- type), which the steps that write the wrappers read: the type no longer
-- changes, nor do the typedefs in scope. Each type and modifiers' answer
-- is remembered (walkmemo); the user type that tagvar enters was entered
-- when the answer was first made.
function classDeclaration:decltag ()
 classDeclaration.tagin(self, walkmemo())
end

-- decltag, with the walk memo (or nil) of where it runs.
function classDeclaration:tagin (memo)
 if _classtypedefs ~= 0 then classDeclaration.unscope(self) end
 local type, mod = self.type, self.mod
 local bymod
 if memo then
  bymod = memo.tags[type] or walkmemonew(memo, "tags", type)
  local known = bymod[mod]
  if known then
   self.tag = known.tag
   self.basic = known.basic
   return
  end
 end
 local _, tag, kind = tagvar(type, mod ~= "" and strfind(mod, "const", 1, 1))
 self.tag = tag
 -- a type's kind is its final type's
 if type == "" or type == "void" then kind = isbasic(type) end
 self.basic = kind or 0
 if bymod then bymod[mod] = {tag = tag, basic = self.basic} end
end

-- A typedef declared in a class is out of scope where the generated code
-- stands: the type is written as what it names, an enumeration by the name
-- it has out of its class. The tag walk calls it only while some class
-- holds a typedef (_classtypedefs).
function classDeclaration:unscope ()
 local c = classContainer.curr
 if not c or self.type == "" then return end
 local d, where = classContainer._typedef(c, self.type)
 if not d or where.type ~= "class" then return end
 if d.cname then
  self.type = d.cname
  return
 end
 local m, ft = findtypedef(self.type)
 local w = classDeclaration.words(self.mod .. " " .. m)
 self.mod = concat(w, 1, w.n)
 self.type = ft
end

-- Helpers of the emitters.

-- Modifiers followed by one blank, or nothing; remembered for each text.
classDeclaration.modtexts = {[""] = ""}

function classDeclaration.modtext (mod)
 local text = classDeclaration.modtexts[mod]
 if not text then
  text = mod .. " "
  classDeclaration.modtexts[mod] = text
 end
 return text
end

-- Modifiers of the local of an array: an array of const elements is
-- filled element by element, so its local drops the const; in an array of
-- pointers (const char* v[2]) the const is the pointee's, and stays.
function classDeclaration:localmod ()
 if self.dim ~= "" and classDeclaration.isconstarray(self) and not strfind(self.type, "*", 1, 1) then
  return classDeclaration.unconstmod(self.mod)
 end
 return classDeclaration.modtext(self.mod)
end

-- The words of s that are in the set (inset 1) or not in it (inset nil),
-- each followed by a blank; the result is remembered in memo, by text
-- (texts repeat).
function classDeclaration.keptwords (s, memo, set, inset)
 local text = memo[s]
 if text then
  return text
 end
 local w = classDeclaration.words(s)
 text = ""
 local i = 1
 while i <= w.n do
  if (set[w[i]] and 1) == inset then text = text .. w[i] .. " " end
  i = i + 1
 end
 memo[s] = text
 return text
end

-- The modifiers without the word const, as modtext writes them before a
-- type.
classDeclaration.unconsts = {}
classDeclaration.constword = {const = 1}

function classDeclaration.unconstmod (mod)
 return classDeclaration.keptwords(mod, classDeclaration.unconsts, classDeclaration.constword, nil)
end

function classDeclaration:isconstarray ()
 return self.dim ~= "" and self.ptr == "" and strfind(" " .. self.mod .. " ", "%sconst%s")
end

-- An array of objects held by value: compiled as C++, its storage is held
-- by the state (gribo_newobjects), so that no object lives in the frame.
function classDeclaration:isobjectarray ()
 return self.dim ~= "" and self.ptr == "" and self.basic == 0
end

function classDeclaration:isvardim ()
 return self.dim ~= "" and not tonumber(self.dim)
end

-- The default value as written, or 0.
function classDeclaration:defvalue ()
 if self.def == "" then return "0" end
 return self.def
end

-- Whether a default is given, as the text of a flag.
function classDeclaration:defflag ()
 if self.def == "" then return "0" end
 return "1"
end

-- The decimal text of a stack position, made once for each.
_numtexts = {}

function numtext (n)
 local text = _numtexts[n]
 if not text then
  text = n .. ""
  _numtexts[n] = text
 end
 return text
end

-- What outindented puts before a line that begins as the text start does
-- (its first word): so a line of known end is built by one concatenation.
-- (Not remembered by text: a package may hold as many type names as
-- declarations.)
function classDeclaration.lead (start)
 if _output_word[strbyte(start) or 0] then return _output_twoblanks end
 return " "
end

-- True for a user type held by value or by reference: a nil there would
-- leave nothing to read or to refer to.
function classDeclaration:needsobject ()
 return self.basic == 0 and self.ptr ~= "*"
end

-- Kind and C conversion type of a basic type (a stack position for
-- LUA_VALUE), or nil for a user type.
function basicctype (type)
 local t, ctype = isbasic(type)
 if t == "value" then ctype = "int"
 elseif t and not ctype then ctype = "void" end
 return t, ctype
end

-- Number types that are not integers.
_floating = {["float"] = 1, ["double"] = 1}

-- Words of a type that change the range of an integer type.
_intwords = {["signed"] = 1, ["unsigned"] = 1, ["short"] = 1, ["long"] = 1}

-- The argument of GRIBO_INTTYPE for the type of the declaration (typedefs
-- resolved), or nil when it is not an integer C type. Each type and
-- modifiers' answer is kept with the container's resolved type names (0
-- for none, by type, then by modifiers), which a new typedef empties.
function classDeclaration:inttype ()
 -- once the tag walk has set the basic kind, only a number can be one
 if self.basic ~= "number" and self.tag then return nil end
 local c = classContainer.curr
 local cache = c and (_typecache[c] or _typecacheof(c))
 local bymod
 if cache then
  local ints = cache.ints
  if not ints then
   ints = {}
   cache.ints = ints
  end
  bymod = ints[self.type]
  if not bymod then
   bymod = {}
   ints[self.type] = bymod
  end
  local known = bymod[self.mod]
  if known then
   if known == 0 then return nil end
   return known
  end
 end
 local text = classDeclaration.findinttype(self) or 0
 if bymod then bymod[self.mod] = text end
 if text == 0 then return nil end
 return text
end

function classDeclaration:findinttype ()
 local m, ft = findtypedef(self.type)
 if _basic[ft] ~= "number" or _floating[ft] then return nil end
 if isscopedenum(self.type) then return "GRIBO_ENUMTYPE(" .. self.type .. ")" end
 return "GRIBO_INTTYPE(" .. classDeclaration.keptwords(self.mod .. " " .. m, classDeclaration.ranges, _intwords, 1) .. ft .. ")"
end

-- By text, its words that change the range of an integer type (keptwords
-- over _intwords).
classDeclaration.ranges = {}

-- The test of the argument at narg: a table for an array; for an integer
-- type, a number that fits it, so that the cast that converts it is
-- defined; an object for a user type that needs one; else the tag of its
-- type (a basic type's from _kinds in core.lua); between the texts pre
-- and post.
function classDeclaration:outchecktype (narg, pre, post)
 if self.dim ~= "" then
  return pre .. "gribo_istype(gribo_S," .. numtext(narg) .. ",LUA_TTABLE,0)" .. post
 end
 local inttype = classDeclaration.inttype(self)
 if inttype then
  return pre .. "gribo_isinteger(gribo_S," .. numtext(narg) .. "," .. inttype .. "," .. classDeclaration.defflag(self) ..
   ")" .. post
 end
 local test = "gribo_istype(gribo_S,"
 if classDeclaration.needsobject(self) then test = "gribo_isobject(gribo_S," end
 return pre .. test .. numtext(narg) .. "," .. self.tag .. "," .. classDeclaration.defflag(self) .. ")" .. post
end

-- The text of the local that receives the argument at narg (the lines of
-- a wrapper are built as text, each as output writes it at the start of a
-- line, and written by one output call). The storage of a variable-size
-- array is taken by getarray, once every test has passed.
function classDeclaration:declare (narg)
 local mod = classDeclaration.localmod(self)
 local type = self.type
 local star = ""
 if self.ptr ~= "" then star = "*" end
 local def = classDeclaration.defvalue(self)
 if self.dim ~= "" then
  if classDeclaration.isvardim(self) then
   return outindented(mod .. type .. star .. "* " .. self.name .. ";")
  elseif classDeclaration.isobjectarray(self) then
   return "#ifdef __cplusplus\n" .. outindented(mod .. type .. "* " .. self.name .. ";") ..
    "#else\n" .. outindented(outjoined(mod .. type, self.name .. "[" .. self.dim .. "];")) .. "#endif\n"
  end
  return outindented(outjoined(mod .. type .. star, self.name .. "[" .. self.dim .. "];"))
 end
 -- the cast ends in a blank and the reading call starts with a word: the
 -- blank that output puts between them comes after it
 local t = self.basic
 if t ~= 0 then
  -- a cast to a const value type means nothing, and C++ warns of it (the
  -- const of a pointer type is its target's)
  local cast = mod
  if self.mod ~= "" and not strfind(type, "*", 1, 1) then
   cast = classDeclaration.unconstmod(self.mod)
  end
  -- (each line ends in ";": a line break follows)
  local lead = classDeclaration.lead(mod ~= "" and mod or type)
  local text = lead .. mod .. type .. " " .. self.name .. " = ((" .. cast .. type .. ") " .. " gribo_get" .. t ..
   "(gribo_S," .. numtext(narg) .. "," .. def .. "));\n"
  if self.ret ~= "" and rawget(self, "refptr") then
   text = text .. lead .. mod .. type .. "* " .. classDeclaration.refname(self) .. " = &" .. self.name .. ";\n"
  end
  return text
 end
 return classDeclaration.lead(mod ~= "" and mod or type) .. mod .. type .. "* " .. self.name .. " = ((" .. mod .. type ..
  "*) " .. " gribo_getusertype(gribo_S," .. numtext(narg) .. "," .. def .. "));\n"
end

-- The text of the dimension and element tests of the table at narg; a
-- failed test jumps to the wrapper's failure label. Every array test of a
-- wrapper comes before any array storage is taken, so that label is never
-- reached with storage on the stack.
function classDeclaration:testarray (narg)
 if self.dim == "" then return "" end
 local test
 local inttype = classDeclaration.inttype(self)
 if inttype then
  test = "gribo_arrayisinteger(gribo_S," .. narg .. "," .. inttype .. ","
 elseif self.basic == 0 and self.ptr == "" then
  test = "gribo_arrayisobject(gribo_S," .. narg .. "," .. self.tag .. ","
 else
  test = "gribo_arrayistype(gribo_S," .. narg .. "," .. self.tag .. ","
 end
 test = test .. self.dim .. "," .. classDeclaration.defflag(self) .. ")"
 if classDeclaration.isvardim(self) then
  test = "gribo_isdimension(gribo_S," .. narg .. ",(double)(" .. self.dim .. ")) || !" .. test
 end
 return " if (!" .. test .. ")\n goto gribo_lerror;\n"
end

-- The text of the storage of a variable-size array or of an array of
-- objects, owned by the state, and of the copy of the table at narg into
-- the local array.
function classDeclaration:getarray (narg)
 if self.dim == "" then return "" end
 local mod = classDeclaration.localmod(self)
 local type = self.type
 local star = ""
 if self.ptr ~= "" then star = "*" end
 local objects = classDeclaration.isobjectarray(self)
 local vardim = classDeclaration.isvardim(self)
 local text = ""
 if objects then
  text = "#ifdef __cplusplus\n" .. outindented(self.name .. " = gribo_newobjects<" .. mod .. type .. ">(gribo_S," .. self.dim .. ");")
  if vardim then text = text .. "#else\n" end
 end
 if vardim then
  local et = mod .. type .. star
  text = text .. outindented(self.name .. " = (" .. et .. "*) gribo_newarray(gribo_S," .. self.dim .. ",sizeof(" .. type .. star .. "));")
 end
 if objects then text = text .. "#endif\n" end
 text = text .. " {\n int i;\n for(i=0; i<" .. self.dim .. ";i++)\n"
 local field = "(gribo_S," .. narg .. ",i+1," .. classDeclaration.defvalue(self) .. "));"
 local t = self.basic
 if t ~= 0 then
  text = text .. outindented(outjoined(self.name .. "[i] = ((" .. mod .. type .. ") ", "gribo_getfield" .. t .. field))
 elseif self.ptr == "" then
  text = text .. outindented(outjoined(self.name .. "[i] = *((" .. mod .. type .. "*) ", "gribo_getfieldusertype" .. field))
 else
  text = text .. outindented(outjoined(self.name .. "[i] = ((" .. mod .. type .. "*) ", "gribo_getfieldusertype" .. field))
 end
 return text .. " }\n"
end

-- The text that stores the value at narg into the C lvalue access: a
-- string into a writable char* as a copy that the state owns (the Lua
-- string may be collected), another basic value through its conversion,
-- an object pointer as it is, and an object by assignment, which compiled
-- as C++ is guarded like a call.
-- Each cast ends in a blank and each reading call starts with a word: the
-- blank that output puts between them comes after the cast.
function classDeclaration:outassign (access, narg)
 local t = self.basic
 local mod = classDeclaration.modtext(self.mod)
 if t == "string" then
  return outindented(access .. " = ((" .. mod .. self.type .. ") " .. " gribo_stringcopy(gribo_S," .. narg .. ",(void*)&" ..
   access .. "));")
 elseif t ~= 0 then
  return outindented(access .. " = ((" .. mod .. self.type .. ") " .. " gribo_get" .. t .. "(gribo_S," .. narg .. ",0));")
 elseif self.ptr == "" then
  return " GRIBO_TRY {\n" .. outindented(access .. " = *((" .. mod .. self.type .. "*) " .. " gribo_getusertype(gribo_S," ..
   narg .. ",0));") .. " }\n GRIBO_CATCH(gribo_S)\n"
 end
 return outindented(access .. " = ((" .. mod .. self.type .. "*) " .. " gribo_getusertype(gribo_S," .. narg .. ",0));")
end

-- The text of a heap copy of value, owned by Lua, handed to the push text
-- push (which receives the owned pointer and the tag).
function outclone (type, value, addr, push, tag)
 return " {\n#ifdef __cplusplus\n void* griboI_clone = gribo_newcopy(gribo_S," .. value .. ");\n#else\n" ..
  " void* griboI_clone = gribo_copy(gribo_S,(void*)" .. addr .. ",sizeof(" .. type .. "));\n#endif\n" ..
  outcalltext(" " .. push .. "gribo_doclone(gribo_S,griboI_clone," .. tag .. ")," .. tag .. ");") .. " }\n"
end

-- The text that writes the local array back into the table at narg;
-- arrays of const elements were not changed by the call and are left alone.
function classDeclaration:setarray (narg)
 if self.dim == "" or classDeclaration.isconstarray(self) then return "" end
 local name = self.name
 local text = " {\n int i;\n for(i=0; i<" .. self.dim .. ";i++)\n"
 local t, ctype = basicctype(self.type)
 if t then
  text = text .. " gribo_pushfield" .. t .. "(gribo_S," .. narg .. ",i+1,(" .. ctype .. ") " .. name .. "[i]);\n"
 elseif self.ptr ~= "" then
  text = text .. " gribo_pushfieldusertype(gribo_S," .. narg .. ",i+1,(void*) " .. name .. "[i]," .. self.tag .. ");\n"
 else
  text = text .. outclone(self.type, name .. "[i]", "& " .. name .. "[i]",
   "gribo_pushfieldusertype(gribo_S," .. narg .. ",i+1,", self.tag)
 end
 return text .. " }\n"
end

-- The argument as the C call takes it (only a returned value has a
-- pointer to refer to, refptr).
-- An object passed by value is held as a pointer and copied by the call
-- itself, so that no C++ object lives in the wrapper's frame.
-- The pointer through which a reference to a pointer to a basic value is
-- passed (the callee may make it point elsewhere).
function classDeclaration:refname ()
 return "griboI_p_" .. self.name
end

function classDeclaration:passtext ()
 if self.ret ~= "" and rawget(self, "refptr") then return classDeclaration.refname(self)
 elseif self.ptr == "&" or classDeclaration.isobjectvalue(self) then return "*" .. self.name
 elseif classDeclaration.iswritablestring(self) then
  -- the callee may write into the text: it gets a copy, not the Lua string
  return "((" .. classDeclaration.modtext(self.mod) .. self.type .. ")gribo_stringarg(gribo_S,(const char*)" .. self.name .. "))"
 elseif self.ret == "*" then return "&" .. self.name
 else return self.name end
end

function classDeclaration:iswritablestring ()
 return self.type == "char*" and self.dim == "" and self.ret == "" and not strfind(self.mod, "const", 1, 1)
end

function classDeclaration:isobjectvalue ()
 return self.dim == "" and self.ptr == "" and self.basic == 0
end

-- The text that pushes a returned value, and 1; else "" and 0.
function classDeclaration:retvalue ()
 if self.ret == "" then return "", 0 end
 local t, ctype = basicctype(self.type)
 if t then
  local value = self.name
  if rawget(self, "refptr") then value = "*" .. classDeclaration.refname(self) end
  return " gribo_push" .. t .. "(gribo_S,(" .. ctype .. ")" .. value .. ");\n", 1
 end
 return " gribo_pushusertype(gribo_S,(void*)" .. self.name .. "," .. self.tag .. ");\n", 1
end

-- Prints the named fields in the dump form shared by simple features.
function classDeclaration:printfields (ident, close, kind, fields)
 print(ident .. kind .. "{")
 local i = 1
 while i <= fields.n do
  print(ident .. " " .. fields[i] .. " = '" .. self[fields[i]] .. "',")
  i = i + 1
 end
 print(ident .. "}" .. close)
end

function classDeclaration:print (ident, close)
 self:printfields(ident, close, "Declaration", {"mod", "type", "ptr", "name", "dim", "def", "ret"; n = 7})
end
