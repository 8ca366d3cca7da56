-- Embedded code blocks: Lua code between "$[" and "$]", checked, cleaned
-- and written into the open function as a byte array run at open time.

classCode = _class(classFeature, {
 text = "",
})

function _Code (t)
 return _member(t, classCode)
end

-- s: the text between the two delimiters. The code is checked and cleaned
-- here, so that a block that does not compile stops the run before
-- anything is written.
function Code (s)
 local cleaned, msg = clean(s)
 if not cleaned then
  _codeerror(s, msg)
 end
 return _Code({text = s, cleaned = cleaned})
end

-- Stops at a block that does not compile, showing the line of the block
-- that the compiler names (else the block) and where it stands.
function _codeerror (s, msg)
 msg = gsub(msg, "%s+", " ")
 local _, _, line = strfind(msg, " at line (%d+)")
 msg = gsub(msg, " at line %d+.*$", "")
 msg = gsub(msg, "[%s;]*$", "")
 local at = _bodybase("\001" .. s) + 1
 if line then
  line = tonumber(line)
  _curr_code = (_lines(s .. "\n")[line] or "") .. "\n"
  _curr_where = _where(at, line - 1)
 else
  _curr_code = s
  _curr_where = _where(at)
 end
 error("#error in embedded code: " .. msg)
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
 local s = self.cleaned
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
