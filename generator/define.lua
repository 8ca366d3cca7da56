-- #define constants: numeric constants in Lua, valued by the C compiler.

classDefine = _class(classFeature, {
 name = "",
 lname = "",
})

function _Define (t)
 if t.name == "" then
  error("#invalid define")
 end
 return _member(t, classDefine)
end

-- s: the first word after #define, "name" or "name@lname"
function Define (s)
 if strfind(s, "(", 1, 1) then
  gribo_warning("#invalid define: function-like macros are not supported")
  return nil
 end
 local w = split(s, "@")
 return _Define({name = w[1], lname = w[2] or w[1]})
end

function classDefine:register ()
 outline(' gribo_constant(gribo_S,' .. parentarg(classFeature.inmodule(self)) .. ',"' .. self.lname .. '",' .. self.name .. ');')
end

function classDefine:unregister ()
 if not classFeature.inmodule(self) then
  outunsetglobal(self.lname)
 end
end

function classDefine:print (ident, close)
 print(ident .. "Define{")
 print(ident .. " name = '" .. self.name .. "',")
 print(ident .. " lname = '" .. self.lname .. "',")
 print(ident .. "}" .. close)
end
