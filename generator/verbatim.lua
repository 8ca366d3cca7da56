-- Verbatim lines: "$line" is copied into the preamble, "$$line" into the
-- support code and the open function.

classVerbatim = _class(classFeature, {
 line = "",
})

function _Verbatim (t)
 return _member(t, classVerbatim)
end

-- s: the text after the first "$", with its line break
function Verbatim (s)
 local t = {line = s}
 if strsub(s, 1, 1) == "$" then
  t.line = strsub(s, 2)
  t.cond = 1
 end
 return _Verbatim(t)
end

function classVerbatim:preamble ()
 if not self.cond then
  outwrite(self.line)
 end
end

function classVerbatim:supcode ()
 if self.cond then
  outwrite(self.line)
  outwrite("\n")
 end
end

function classVerbatim:register ()
 if self.cond then
  outwrite(self.line)
 end
end

function classVerbatim:print (ident, close)
 print(ident .. "Verbatim{")
 print(ident .. " line = '" .. self.line .. "',")
 print(ident .. "}" .. close)
end
