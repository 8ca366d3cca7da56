-- Enumerations: one numeric constant per enumerator, valued by the C compiler.

classEnumerate = _class(classFeature, {})

function _Enumerate (t)
 _feature(t, classEnumerate)
 append(t)
 return t
end

-- b: the body with its braces. Explicit values are dropped; an empty entry
-- (a trailing comma, an empty body) is skipped.
function Enumerate (b)
 local t = {n = 0, lnames = {}}
 local e = split(strsub(b, 2, -2), ",")
 local i = 1
 while i <= e.n do
  local w = split(split(e[i], "=")[1], "@")
  if w[1] ~= "" then
   t.n = t.n + 1
   t[t.n] = w[1]
   t.lnames[t.n] = w[2] or w[1]
  end
  i = i + 1
 end
 return _Enumerate(t)
end

function classEnumerate:register ()
 local c = self:inclass()
 local m = self:inmodule()
 local i = 1
 while i <= self.n do
  local n = self[i]
  local l = self.lnames[i]
  if c then
   output(' gribo_constant(gribo_S,"' .. c .. '","' .. l .. '",' .. c .. "::" .. n .. ");")
  elseif m then
   output(' gribo_constant(gribo_S,"' .. m .. '","' .. l .. '",' .. n .. ");")
  else
   output(' gribo_constant(gribo_S,NULL,"' .. l .. '",' .. n .. ");")
  end
  i = i + 1
 end
end

function classEnumerate:unregister ()
 if self:inclass() or self:inmodule() then
  return
 end
 local i = 1
 while i <= self.n do
  output(' lua_pushnil(gribo_S); lua_setglobal(gribo_S,"' .. self.lnames[i] .. '");')
  i = i + 1
 end
end

function classEnumerate:print (ident, close)
 print(ident .. "Enumerate{")
 local i = 1
 while i <= self.n do
  print(ident .. " '" .. self[i] .. "'(" .. self.lnames[i] .. "),")
  i = i + 1
 end
 print(ident .. "}" .. close)
end
