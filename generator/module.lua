-- Modules: features grouped under a Lua table of their own.

classModule = _class(classContainer, {
 type = "module",
})

function _Module (t)
 return _member(t, classModule)
end

-- A module none of whose members takes part in the tag, preamble or
-- support walk takes no part in them either: its class is this one, so
-- that the stream does not enter them.
classQuietModule = _class(classModule, {
 decltag = classFeature.decltag,
 preamble = classFeature.preamble,
 supcode = classFeature.supcode,
})

-- By class: 1 when its features take no part in the tag, preamble and
-- support walks, else 0 (_quietclass).
_quietclasses = {}

-- n: the module name; b: the body with its braces. The module holds its
-- kind itself from the start, as the parse would give it; once its body
-- is parsed, its members tell whether it is quiet. Its table is made with
-- room for the fields that _Container, _member and the parse of its body
-- set.
function Module (n, b)
 local t = _Module(_Container({name = n, type = "module", _base = nil, n = nil, typedefs = nil,
  typedefnames = nil, lnames = nil, parent = nil, _seen = nil}))
 push(t)
 classContainer.parse(t, strsub(b, 2, -2))
 pop()
 local i = 1
 while i <= t.n do
  local f = t[i]
  local quiet = %_quietclasses[f._base or f] or _quietclass(f)
  if quiet == 0 then
   return t
  end
  i = i + 1
 end
 t._base = classQuietModule
 return t
end

-- Whether the class of f takes part in none of the tag, preamble and
-- support walks: 1 or 0, kept by class (not for a bare record without a
-- class, which is its own).
function _quietclass (f)
 local class = f._base or f
 local empty = _emptyops
 local quiet = 0
 if class.decltag == empty.decltag and class.preamble == empty.preamble and class.supcode == empty.supcode then
  quiet = 1
 end
 if f._base then
  _quietclasses[class] = quiet
 end
 return quiet
end

-- A module names no nested class, so its preamble is its members' own.
function classModule:preamble ()
 classContainer.each(self, "preamble")
end

function classModule:register ()
 outline(' gribo_module(gribo_S,"', self.name, '");')
 classContainer.each(self, "register")
end

function classModule:unregister ()
 outunsetglobal(self.name)
end

function classModule:print (ident, close)
 print(ident .. "Module{")
 print(ident .. " name = '" .. self.name .. "';")
 self:printmembers(ident)
 print(ident .. "}" .. close)
end
