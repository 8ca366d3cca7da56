-- Typedefs: other names for types, kept by their container for lookup.
-- Not features: they have no parent and write nothing.

classTypedef = {
 utype = "",
 type = "",
 mod = "",
}

-- t holds utype, type and mod, so it needs no tag: a field it lacks
-- (scoped, cname) reads nil without a lookup through its class.
function _Typedef (t)
 t._base = classTypedef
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

-- The type word and modifiers of a typedef's text before its last word
-- (the new name), for a text without pointers: "unsigned long int" comes
-- again and again. The memo is emptied once it holds _TYPEDEF_HEADS texts.
_typedef_types = {}
_typedef_mods = {}
_typedef_heads = 0
_TYPEDEF_HEADS = 512

-- s: the text between "typedef" and the semicolon. The tables are made
-- with room for the fields set later (_base).
function Typedef (s)
 local pointer = strfind(s, "*", 1, 1) or strfind(s, "&", 1, 1)
 local head
 if pointer then
  gribo_warning("#invalid typedef: pointers (and references) are not supported")
 else
  local _, _, h, name = strfind(s, "^(.*%S)%s+(%S+)$")
  local type = h and _typedef_types[h]
  if type then
   return _Typedef({utype = name, type = type, mod = _typedef_mods[h], _base = nil})
  end
  head = h
 end
 local w = classDeclaration.words(s)
 if not pointer then
  _typedefwords(w)
 end
 local t = {utype = w[w.n], type = w[w.n - 1] or "", mod = concat(w, 1, w.n - 2), _base = nil}
 if head then
  if _typedef_heads == _TYPEDEF_HEADS then
   _typedef_types = {}
   _typedef_mods = {}
   _typedef_heads = 0
  end
  _typedef_heads = _typedef_heads + 1
  _typedef_types[head] = t.type
  _typedef_mods[head] = t.mod
 end
 return _Typedef(t)
end

-- What Typedef("int " .. name) makes, for a name of one word (no blank,
-- no pointer mark): name stands for int.
function _inttypedef (name)
 return _Typedef({utype = name, type = "int", mod = "", _base = nil})
end
