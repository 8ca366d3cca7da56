-- Modules: features grouped under a Lua table of their own.

classModule = _class(classContainer, {
 type = "module",
})

function _Module (t)
 return _member(t, classModule)
end

-- n: the module name; b: the body with its braces. The module holds its
-- kind itself from the start, as the parse would give it.
function Module (n, b)
 local t = _Module(_Container({name = n, type = "module"}))
 push(t)
 classContainer.parse(t, strsub(b, 2, -2))
 pop()
 return t
end

-- A module names no nested class, so its preamble is its members' own.
function classModule:preamble ()
 classContainer.each(self, "preamble")
end

function classModule:register ()
 outline(' gribo_module(gribo_S,"' .. self.name .. '");')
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
