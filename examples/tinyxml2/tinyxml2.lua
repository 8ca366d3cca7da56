-- TinyXML-2 from Lua 4.0: objects of a C++ library, their methods through
-- the base class, objects that belong to the library, and errors.
local doc = XMLDocument:new()
assert(doc:Parse([[
<catalog>
  <book id="1" year="1999"><title>Tags and methods</title></book>
  <book id="2" year="2004"><title>Tables</title></book>
</catalog>]]) == XML_SUCCESS)

local root = doc:RootElement()
print("root <" .. root:Name() .. ">, a " .. gribo.type(root))
-- FirstChildElement is XMLNode's: reached through XMLElement's base
local book = root:FirstChildElement("book")
while book do
  print(format("  book %d (%d): %s", book:IntAttribute("id"), book:IntAttribute("year"),
               book:FirstChildElement("title"):GetText()))
  book = book:NextSiblingElement("book")
end
print("missing attribute, default 7: " .. root:IntAttribute("nope", 7))

-- new elements belong to the document, not to Lua
local added = doc:NewElement("book")
added:SetAttribute("id", "3")
added:SetText("Userdata")
root:InsertEndChild(added)
local printer = XMLPrinter:new()
doc:Print(printer)
print("the last book now: " .. gsub(printer:CStr(), "^.*(<book id=\"3\">[^\n]*).*$", "%1"))
printer:delete()

-- errors: the parser's, and the binding's
local bad = XMLDocument:new()
local status = bad:Parse("<a><b></a>")
print(format("mismatched tags: error %d, Error() = %s", status, tostring(bad:Error())))
print("ErrorID is XML_ERROR_MISMATCHED_ELEMENT: " .. tostring(bad:ErrorID() == XML_ERROR_MISMATCHED_ELEMENT))
call(XMLElement.Name, {doc}, "x", function (message)
  print("a document where an element is expected -> " .. gsub(message, "\n%s*", " "))
end)
bad:delete()
call(XMLDocument.Error, {bad}, "x", function (message)
  print("use after delete -> " .. gsub(message, "\n%s*", " "))
end)
doc:delete()
