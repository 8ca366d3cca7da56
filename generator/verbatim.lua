-- Verbatim lines: "$line" is copied into the preamble, "$$line" into the
-- support code and the open function. The two kinds have a class each,
-- so that each takes part only in the walks it writes in.

classVerbatim = _class(classFeature, {
 line = "",
})

-- "$$line": marked cond, it takes no part in the preamble.
classCondVerbatim = _class(classVerbatim, {
 preamble = classFeature.preamble,
})

function _Verbatim (t)
 if t.cond then
  return _member(t, classCondVerbatim)
 end
 return _member(t, classVerbatim)
end

-- s: the text after the first "$", with its line break. The table of a
-- "$$line" is made with room for the fields that _member sets.
function Verbatim (s)
 if strsub(s, 1, 1) == "$" then
  return _Verbatim({line = strsub(s, 2), cond = 1, _base = nil, parent = nil})
 end
 return _Verbatim({line = s})
end

function classVerbatim:preamble ()
 outwrite(self.line)
end

function classCondVerbatim:supcode ()
 outwrite(self.line .. "\n")
end

function classCondVerbatim:register ()
 outwrite(self.line)
end

function classVerbatim:print (ident, close)
 print(ident .. "Verbatim{")
 print(ident .. " line = '" .. self.line .. "',")
 print(ident .. "}" .. close)
end
