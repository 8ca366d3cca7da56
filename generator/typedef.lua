-- Typedefs: other names for types, kept by their container for lookup.
-- Not features: they have no parent and write nothing.

classTypedef = {
 utype = "",
 type = "",
 mod = "",
}

function _Typedef (t)
 t._base = classTypedef
 settag(t, gribo_tag)
 appendtypedef(t)
 return t
end

-- Words that may stand before the type word of a typedef.
_typedef_modifiers = {const = 1, volatile = 1, unsigned = 1, signed = 1, short = 1, long = 1,
 struct = 1, union = 1, enum = 1, class = 1}

-- Stops at a word before the type that is no modifier: a macro the tool
-- does not expand (typedef Byte FAR Bytef), which would be taken as the type.
function _typedefwords (w)
 local i = 1
 while i <= w.n - 2 do
  if not _typedef_modifiers[w[i]] then
   error("#invalid typedef: '" .. w[i] .. " " .. w[w.n - 1] .. "' is not one type (remove the macro)")
  end
  i = i + 1
 end
end

-- s: the text between "typedef" and the semicolon
function Typedef (s)
 local pointer = strfind(s, "*", 1, 1) or strfind(s, "&", 1, 1)
 if pointer then
  gribo_warning("#invalid typedef: pointers (and references) are not supported")
 end
 local w = classDeclaration.words(s)
 if not pointer then
  _typedefwords(w)
 end
 local t = {utype = w[w.n]}
 if w.n > 1 then
  t.type = w[w.n - 1]
 end
 t.mod = concat(w, 1, w.n - 2)
 return _Typedef(t)
end

-- What Typedef("int " .. name) makes, for a name of one word (no blank,
-- no pointer mark): name stands for int.
function _inttypedef (name)
 return _Typedef({utype = name, type = "int", mod = ""})
end
