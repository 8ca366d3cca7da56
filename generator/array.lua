-- Arrays: the element get and set functions of one C array of fixed extent
-- (global, in a module, or a class member), reached through an array proxy
-- whose element events they are. Script indexes run from 1.

classArray = _class(classDeclaration, {})

-- Only one dimension is bound: the element of a further one is itself an
-- array, which no accessor can push or store.
function Array (s)
 if strfind(s, "%]%s*%[") then
  error("#invalid array: only one dimension can be bound: " .. s)
 end
 return _Array(Declaration(s, "var"))
end

function _Array (t)
 if t.dim == "" then
  error("#invalid array: no dimension: " .. t.name)
 end
 if not t.lname then t.lname = t.name end
 return _member(t, classArray)
end

-- The C expression of the element at griboI_index.
function classArray:getvalue (class, static)
 if class and static then return class .. "::" .. self.name .. "[griboI_index]" end
 if class then return "self->" .. self.name .. "[griboI_index]" end
 return self.name .. "[griboI_index]"
end

-- Head of an accessor up to the checked index: the object of a member
-- array from the proxy's .self field, then the index at position 2.
function classArray:outhead (what, cname, class, member)
 output(classVariable.outcomment(self, what, class) .. "static int " .. cname .. "(lua_State* gribo_S)\n{")
 output(" int griboI_index;")
 if member then
  output(" ", class .. "* self;")
  output(" lua_pushstring(gribo_S,\".self\");")
  output(" lua_rawget(gribo_S,1);")
  output(" self = (" .. class .. "*) ", "lua_touserdata(gribo_S,-1);")
  output(" if (!self) gribo_error(gribo_S,\"invalid 'self' in accessing array '" .. self.name .. "'\");")
 end
 output(" if (!gribo_istype(gribo_S,2,LUA_TNUMBER,0))")
 output(" gribo_error(gribo_S,\"invalid type in array indexing.\");")
 output(" if (!gribo_isinteger(gribo_S,2,GRIBO_INTTYPE(int),0))")
 output(" gribo_error(gribo_S,\"array indexing out of range.\");")
 output(" griboI_index = (int)gribo_getnumber(gribo_S,2,0)-1;")
 output(" if (griboI_index<0 || griboI_index>=" .. self.dim .. ")")
 output(" gribo_error(gribo_S,\"array indexing out of range.\");")
end

function classArray:supcode ()
 local class = self:inclass()
 local static = isstatic(self.mod)
 if static then self.mod = gsub(self.mod, "^static%s*", "") end
 local member = class and not static
 local elem = self:getvalue(class, static)
 local t, ctype = basicctype(self.type)

 self.cgetname = self:cfuncname("griboI_get")
 self:outhead("get function", self.cgetname, class, member)
 if t then
  output(" gribo_push" .. t .. "(gribo_S,(" .. ctype .. ")" .. elem .. ");")
 elseif self.ptr == "*" then
  output(" gribo_pushusertype(gribo_S,(void*)" .. elem .. "," .. self.tag .. ");")
 else
  output(" gribo_pushusertype(gribo_S,(void*)&" .. elem .. "," .. self.tag .. ");")
 end
 output(" return 1;")
 output("}")
 output("\n")

 if self.mod ~= "" and strfind(self.mod, "const", 1, 1) then return end
 self.csetname = self:cfuncname("griboI_set")
 self:outhead("set function", self.csetname, class, member)
 if t then
  local inttype = self:inttype()
  if inttype then
   output(" if (!gribo_isinteger(gribo_S,3," .. inttype .. ",0))")
   output(" gribo_error(gribo_S,\"#vinvalid type in array assignment.\");")
  end
  output(classDeclaration.outassign(self, elem, 3))
 else
  -- an object element takes only an object of its type: a value that is
  -- none would store a foreign pointer or be read through a null one
  local test = "gribo_istype"
  if self.ptr == "" then test = "gribo_isobject" end
  output(" if (!" .. test .. "(gribo_S,3," .. self.tag .. ",0))")
  output(" gribo_error(gribo_S,\"#vinvalid type in array assignment.\");")
  output(classDeclaration.outassign(self, elem, 3))
 end
 output(" return 0;")
 output("}")
 output("\n")
end

function classArray:register ()
 self:outregister("array")
end

-- The global holds the proxy itself, whose events concern its elements.
function classArray:unregister ()
 if classFeature.inholder(self) then return end
 outunsetglobal(self.lname)
end

function classArray:print (ident, close)
 self:printfields(ident, close, "Array", {"mod", "type", "ptr", "name", "def", "dim", "ret"; n = 7})
end
