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

-- s: the first word after #define, "name" or "name@lname"; each trimmed,
-- as split would cut them (a second "@" ends lname).
function Define (s)
 if strfind(s, "(", 1, 1) then
  gribo_warning("#invalid define: function-like macros are not supported")
  return nil
 end
 if not strfind(s, "@", 1, 1) then
  local name = trim(s)
  return _Define({name = name, lname = name})
 end
 local _, _, name, lname = strfind(s, "^%s*([^@]-)%s*@%s*([^@]-)%s*$")
 if not name then
  _, _, name, lname = strfind(s, "^%s*([^@]-)%s*@%s*([^@]-)%s*@")
 end
 return _Define({name = name, lname = lname})
end

function classDefine:register ()
 outline(' gribo_constant(gribo_S,', parentarg(classFeature.inparent(self, "module")), ',"', self.lname, '",', self.name, ');')
end

function classDefine:unregister ()
 if not classFeature.inparent(self, "module") then
  outunsetglobal(self.lname)
 end
end

function classDefine:print (ident, close)
 print(ident .. "Define{")
 print(ident .. " name = '" .. self.name .. "',")
 print(ident .. " lname = '" .. self.lname .. "',")
 print(ident .. "}" .. close)
end
