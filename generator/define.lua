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
-- as split would cut them (a second "@" ends lname). A function-like
-- macro is refused. The usual "name@lname", without white space or "(",
-- is taken by the first pattern. The table is made with room for the
-- fields that _member sets.
function Define (s)
 local _, _, name, lname
 local at = strfind(s, "@", 1, 1)
 if at then
  _, _, name, lname = strfind(s, "^([^%s@(]*)@([^%s@(]*)$")
  if name then
   return _Define({name = name, lname = lname, _base = nil, parent = nil})
  end
 end
 if strfind(s, "(", 1, 1) then
  gribo_warning("#invalid define: function-like macros are not supported")
  return nil
 end
 if not at then
  name = trim(s)
  return _Define({name = name, lname = name, _base = nil, parent = nil})
 end
 _, _, name, lname = strfind(s, "^%s*([^@]-)%s*@%s*([^@]-)%s*$")
 if not name then
  _, _, name, lname = strfind(s, "^%s*([^@]-)%s*@%s*([^@]-)%s*@")
 end
 return _Define({name = name, lname = lname, _base = nil, parent = nil})
end

-- The start of a global constant's line: a define's, an enumerator's.
_CONSTANT_GLOBAL = ' gribo_constant(gribo_S,NULL,"'

function classDefine:register ()
 local m = classFeature.inparent(self, "module")
 if m then
  outline(' gribo_constant(gribo_S,"', m, '","', self.lname, '",', self.name, ');')
 else
  outline(%_CONSTANT_GLOBAL, self.lname, '",', self.name, ');')
 end
end

function classDefine:unregister ()
 if not classFeature.inparent(self, "module") then
  outline(%_UNSET_HEAD, self.lname, %_UNSET_TAIL)
 end
end

function classDefine:print (ident, close)
 print(ident .. "Define{")
 print(ident .. " name = '" .. self.name .. "',")
 print(ident .. " lname = '" .. self.lname .. "',")
 print(ident .. "}" .. close)
end
