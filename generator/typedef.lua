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

-- s: the text between "typedef" and the semicolon
function Typedef (s)
 if strfind(s, "[%*&]") then
  gribo_warning("#invalid typedef: pointers (and references) are not supported")
 end
 local w = split(gsub(s, "%s+", " "), " ")
 local t = {utype = w[w.n]}
 if w.n > 1 then
  t.type = w[w.n - 1]
 end
 t.mod = concat(w, 1, w.n - 2)
 return _Typedef(t)
end
