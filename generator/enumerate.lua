-- Enumerations: one numeric constant per enumerator, valued by the C compiler.

classEnumerate = _class(classFeature, {})

function _Enumerate (t)
 return _member(t, classEnumerate)
end

-- One trimmed piece of an entry, up to the character that ends it; the
-- first pattern takes the usual piece, one word, in fewer steps.
_ENUM_WORD = "^%s*([^%s,=@}]*)%s*([,=@}])"
_ENUM_ITEM = "^%s*([^,=@}]-)%s*([,=@}])"

-- b: the body with its braces. Explicit values are dropped; an empty entry
-- (a trailing comma, an empty body) is skipped. A scoped enumeration has
-- its C name in scope and its Lua name in lscope. An entry is read as
-- split would cut it: its name is the trimmed text before the first "="
-- or "@", its Lua name the trimmed text after an "@" up to the next "@"
-- or "="; the rest of the entry is skipped. A "}" before the closing one
-- (braces in a name) leaves the body to _enumentries. The table is made
-- with room for four entries and for the fields that _member sets.
function Enumerate (b, scope, lscope)
 local t = {nil, nil, nil, nil; n = 0, lnames = {}, scope = scope, lscope = lscope, _base = nil, parent = nil}
 local lnames = t.lnames
 local len = strlen(b)
 local n = 0
 local pos = 2
 local name -- the entry's name once an "@" follows it
 while 1 do
  local _, e, piece, d = %strfind(b, %_ENUM_WORD, pos)
  if not e then
   _, e, piece, d = %strfind(b, %_ENUM_ITEM, pos)
  end
  if d == "}" and e < len then
   return _Enumerate(_enumentries(b, scope, lscope))
  end
  if d == "@" and not name then
   name = piece
  else
   if not name then
    name = piece
   end
   if name ~= "" then
    n = n + 1
    t[n] = name
    lnames[n] = piece
   end
   if d == "=" or d == "@" then
    e = %strfind(b, ",", e + 1, 1)
    if not e then
     break
    end
   elseif d == "}" then
    break
   end
   name = nil
  end
  pos = e + 1
 end
 t.n = n
 return _Enumerate(t)
end

-- The entries of a body with braces inside, by split: the pieces of split
-- are trimmed, so one without a value or a Lua name is the name itself.
function _enumentries (b, scope, lscope)
 local t = {nil, nil, nil, nil; n = 0, lnames = {}, scope = scope, lscope = lscope, _base = nil, parent = nil}
 local e = split(strsub(b, 2, -2), ",")
 local i = 1
 while i <= e.n do
  local name, lname = e[i], nil
  if strfind(name, "=", 1, 1) or strfind(name, "@", 1, 1) then
   local w = split(split(name, "=")[1], "@")
   name, lname = w[1], w[2]
  end
  if name ~= "" then
   t.n = t.n + 1
   t[t.n] = name
   t.lnames[t.n] = lname or name
  end
  i = i + 1
 end
 return t
end

-- A scoped enumeration is a table of its constants, stored raw as a global
-- or as a field of its module or class table (a setter of the parent never
-- takes it); the values are qualified by the enumeration's C name.
function classEnumerate:registerscoped (c, m)
 local prefix = self.scope .. "::"
 if c then prefix = c .. "::" .. prefix end
 if c or m then
  outline(' lua_getglobal(gribo_S,"' .. (c or m) .. '");')
 else
  outline(" lua_getglobals(gribo_S);")
 end
 outline(' lua_pushstring(gribo_S,"' .. self.lscope .. '"); lua_newtable(gribo_S);')
 _outentries(self.n, ' lua_pushstring(gribo_S,"', self.lnames, '"); lua_pushnumber(gribo_S,(double)' .. prefix, self,
  "); lua_rawset(gribo_S,-3);")
 outline(" lua_rawset(gribo_S,-3); lua_pop(gribo_S,1);")
end

-- scope is never a class default, so it is read raw: an unscoped
-- enumeration would otherwise climb its class chain to find nothing. The
-- lines of a global enumeration start with a text made once (define.lua).
function classEnumerate:register ()
 local h = classFeature.inholder(self)
 if not h and not rawget(self, "scope") then
  return _outentries(self.n, %_CONSTANT_GLOBAL, self.lnames, '",', self, ");")
 end
 local c = h and classFeature.inclass(self)
 if rawget(self, "scope") then
  return self:registerscoped(c, h)
 end
 local prefix = ""
 if c then prefix = c .. "::" end
 _outentries(self.n, ' gribo_constant(gribo_S,' .. parentarg(h) .. ',"', self.lnames, '",' .. prefix, self, ");")
end

function classEnumerate:unregister ()
 if classFeature.inholder(self) then
  return
 end
 if rawget(self, "scope") then
  outunsetglobal(self.lscope)
  return
 end
 _outentries(self.n, _UNSET_HEAD, self.lnames, _UNSET_TAIL, nil, "")
end

-- Writes for i = 1 to n the line a .. x[i] .. b .. y[i] .. c (y nil: no
-- y[i]), as outline writes each; they are gathered into one write of up
-- to _ENTRY_LINES lines, so that a large enumeration is not joined into
-- ever longer texts. The lines after the first are joined two at a time.
_ENTRY_LINES = 16

function _outentries (n, a, x, b, y, c)
 if n == 1 then
  return outline(a, x[1], b, y and y[1] or "", c)
 end
 local i = 1
 while i <= n do
  local last = i + %_ENTRY_LINES - 1
  if last > n then
   last = n
  end
  local text = a .. x[i] .. b .. (y and y[i] or "") .. c
  i = i + 1
  while i < last do
   text = text .. "\n" .. a .. x[i] .. b .. (y and y[i] or "") .. c .. "\n" .. a .. x[i + 1] .. b .. (y and y[i + 1] or "") .. c
   i = i + 2
  end
  if i == last then
   text = text .. "\n" .. a .. x[i] .. b .. (y and y[i] or "") .. c
   i = i + 1
  end
  outline(text)
 end
end

function classEnumerate:print (ident, close)
 print(ident .. "Enumerate{")
 if self.scope then
  print(ident .. " scope = '" .. self.scope .. "'(" .. self.lscope .. "),")
 end
 local i = 1
 while i <= self.n do
  print(ident .. " '" .. self[i] .. "'(" .. self.lnames[i] .. "),")
  i = i + 1
 end
 print(ident .. "}" .. close)
end
