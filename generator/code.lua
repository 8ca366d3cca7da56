-- Embedded code blocks: Lua code between "$[" and "$]", checked, cleaned
-- and written into the open function as a byte array run at open time.

classCode = _class(classFeature, {
 text = "",
})

function _Code (t)
 _feature(t, classCode)
 append(t)
 return t
end

-- s: the text between the two delimiters
function Code (s)
 return _Code({text = s})
end

-- Writes the byte array of s, fifteen values to a line, followed by 32.
function _outbytes (s)
 local len = strlen(s)
 local i = 1
 local full = 1
 while i <= len do
  local last = i + 14
  if last > len then
   last = len
  end
  local line = " "
  local j = i
  while j <= last do
   line = line .. format("%3u,", strbyte(s, j))
   j = j + 1
  end
  full = last - i == 14
  if full then
   line = line .. "\n"
  end
  output(line)
  i = last + 1
 end
 if full then
  output(" 32")
 else
  output("32")
 end
end

function classCode:register ()
 local s = clean(self.text)
 if not s then
  error("parser error in embedded code")
 end
 output("\n { /* begin embedded lua code */")
 output(" static unsigned char B[] = {")
 _outbytes(s)
 output("\n };")
 output(' lua_dobuffer(gribo_S,(char*)B,sizeof(B),"gribo: embedded Lua code");')
 output(" } /* end of embedded lua code */")
 output("\n")
end

function classCode:print (ident, close)
 print(ident .. "Code{")
 print(ident .. " text = [[" .. self.text .. "]],")
 print(ident .. "}" .. close)
end
