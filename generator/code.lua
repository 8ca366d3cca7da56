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

-- Writes the byte array of s, fifteen values to a line, followed by 32. A
-- full line is formatted at once.
_BYTES_LINE = " " .. strrep("%3u,", 15) .. "\n"

function _outbytes (s)
 local len = strlen(s)
 local i = 1
 while i + 14 <= len do
  output(format(%_BYTES_LINE, strbyte(s, i), strbyte(s, i + 1), strbyte(s, i + 2), strbyte(s, i + 3),
   strbyte(s, i + 4), strbyte(s, i + 5), strbyte(s, i + 6), strbyte(s, i + 7), strbyte(s, i + 8),
   strbyte(s, i + 9), strbyte(s, i + 10), strbyte(s, i + 11), strbyte(s, i + 12), strbyte(s, i + 13),
   strbyte(s, i + 14)))
  i = i + 15
 end
 -- after a full line (or none), 32 stands on a line of its own
 if i > len then
  output(" 32")
  return
 end
 local line = " "
 while i <= len do
  line = line .. format("%3u,", strbyte(s, i))
  i = i + 1
 end
 output(line)
 output("32")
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
