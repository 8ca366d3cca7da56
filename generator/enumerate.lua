-- Enumerations: one numeric constant per enumerator, valued by the C compiler.

classEnumerate = _class(classFeature, {})

function _Enumerate (t)
 return _member(t, classEnumerate)
end

-- b: the body with its braces. Explicit values are dropped; an empty entry
-- (a trailing comma, an empty body) is skipped. A scoped enumeration has
-- its C name in scope and its Lua name in lscope.
function Enumerate (b, scope, lscope)
 local t = {n = 0, lnames = {}, scope = scope, lscope = lscope}
 local e = split(strsub(b, 2, -2), ",")
 local i = 1
 while i <= e.n do
  -- the pieces of split are trimmed: one without a value or a Lua name
  -- is the name itself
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
 return _Enumerate(t)
end

-- A scoped enumeration is a table of its constants, stored raw as a global
-- or as a field of its module or class table (a setter of the parent never
-- takes it); the values are qualified by the enumeration's C name.
function classEnumerate:registerscoped (c, m)
 local prefix = self.scope .. "::"
 if c then prefix = c .. "::" .. prefix end
 if c or m then
  output(' lua_getglobal(gribo_S,"' .. (c or m) .. '");')
 else
  output(" lua_getglobals(gribo_S);")
 end
 output(' lua_pushstring(gribo_S,"' .. self.lscope .. '"); lua_newtable(gribo_S);')
 local i = 1
 while i <= self.n do
  output(' lua_pushstring(gribo_S,"' .. self.lnames[i] .. '"); lua_pushnumber(gribo_S,(double)' ..
         prefix .. self[i] .. "); lua_rawset(gribo_S,-3);")
  i = i + 1
 end
 output(" lua_rawset(gribo_S,-3); lua_pop(gribo_S,1);")
end

-- scope is never a class default, so it is read raw: an unscoped
-- enumeration would otherwise climb its class chain to find nothing.
function classEnumerate:register ()
 local c = classFeature.inclass(self)
 local m = classFeature.inmodule(self)
 if rawget(self, "scope") then
  return self:registerscoped(c, m)
 end
 local i = 1
 while i <= self.n do
  local n = self[i]
  local l = self.lnames[i]
  if c then n = c .. "::" .. n end
  outline(' gribo_constant(gribo_S,' .. parentarg(c or m) .. ',"' .. l .. '",' .. n .. ");")
  i = i + 1
 end
end

function classEnumerate:unregister ()
 if classFeature.inclass(self) or classFeature.inmodule(self) then
  return
 end
 if rawget(self, "scope") then
  outunsetglobal(self.lscope)
  return
 end
 local i = 1
 while i <= self.n do
  outunsetglobal(self.lnames[i])
  i = i + 1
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
