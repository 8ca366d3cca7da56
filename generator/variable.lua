-- Variables: the get and set functions through which Lua reaches one C
-- variable, and their registration.

classVariable = _class(classDeclaration, {})

function Variable (s)
 return _Variable(Declaration(s, "var"))
end

function _Variable (t)
 if isbasic(t.type) == "value" then
  error("#invalid variable: LUA_VALUE has no meaning outside a call: " .. t.name)
 end
 -- a pointer to a basic type reads as a returned value in a parameter; as
 -- a variable it has no binding
 if t.ret ~= "" and isbasic(t.type) then
  error("#invalid variable: a pointer to a basic type: " .. t.name)
 end
 if not t.lname then t.lname = t.name end
 return _member(t, classVariable)
end

-- The C expression that reaches the variable.
function classVariable:getvalue (class, static)
 if class and static then return class .. "::" .. self.name end
 if class then return "self->" .. self.name end
 return self.name
end

-- The text of the comment line of an accessor: what is "get function" or
-- "set function" (an accessor's lines are built as text, each as output
-- writes it at the start of a line, and written by one output call).
function classVariable:outcomment (what, class)
 if class then
  return outcalltext(outjoined("/* " .. what .. ": " .. self.name .. " of class ", class .. " */"))
 end
 return "/* " .. what .. ": " .. self.name .. " */\n"
end

-- The text of the object of a member, taken from position 1.
function classVariable:outself (class)
 return outindented(outjoined(class .. "* self = (" .. class .. "*) ", "gribo_getusertype(gribo_S,1,0);")) ..
  " if (!self) gribo_error(gribo_S,\"invalid 'self' in accessing variable '" .. self.name .. "'\");\n"
end

function classVariable:supcode ()
 local class = classFeature.inclass(self)
 local static = isstatic(self.mod)
 if static then self.mod = gsub(self.mod, "^static%s*", "") end
 local member = class and not static
 local access = classVariable.getvalue(self, class, static)
 local t, ctype = basicctype(self.type)

 self.cgetname = classFeature.cfuncname(self, "griboI_get")
 local selftext = ""
 if member then selftext = classVariable.outself(self, class) end
 local push
 if t then
  push = " gribo_push" .. t .. "(gribo_S,(" .. ctype .. ")" .. access .. ");\n"
 elseif self.ptr == "*" then
  push = " gribo_pushusertype(gribo_S,(void*)" .. access .. "," .. self.tag .. ");\n"
 else
  push = " gribo_pushusertype(gribo_S,(void*)&" .. access .. "," .. self.tag .. ");\n"
 end
 local getter = classVariable.outcomment(self, "get function", class) ..
  "static int " .. self.cgetname .. "(lua_State* gribo_S)\n{\n" .. selftext .. push .. " return 1;\n}\n\n"

 if self.mod ~= "" and strfind(self.mod, "const", 1, 1) then
  output(getter)
  return
 end
 -- the new value: after the object in a class; where the write event puts
 -- it for a global that runs as a plain call
 local narg = 1
 if class then narg = 2
 elseif not classFeature.inmodule(self) and classVariable.isplain(self) then narg = 3 end
 self.csetname = classFeature.cfuncname(self, "griboI_set")
 output(getter .. classVariable.outcomment(self, "set function", class) ..
  "static int " .. self.csetname .. "(lua_State* gribo_S)\n{\n" .. selftext .. classDeclaration.outchecktype(self, narg, " if (!", ")\n") ..
  " return gribo_seterror(gribo_S,\"#vinvalid type in variable assignment.\");\n" ..
  classDeclaration.outassign(self, access, narg) .. " return 0;\n}\n\n")
end

-- Generated accessors run as plain calls, but for an object held by
-- value, whose assignment runs the type's own code.
function classVariable:isplain ()
 return basicctype(self.type) or self.ptr ~= ""
end

-- A plain global's setter reads the event's position (gribo_eventglobalvar).
function classVariable:register ()
 if not classVariable.isplain(self) then
  classDeclaration.outregister(self, "var")
 elseif classFeature.inholder(self) then
  classDeclaration.outregister(self, "var", "gribo_gen")
 else
  classDeclaration.outregister(self, "var", "gribo_event")
 end
end

-- The registration of the accessors of a variable or array (what: "var"
-- or "array"; prefix of the function, "gribo_" by default): into its class
-- or module table, else as a global.
function classDeclaration:outregister (what, prefix)
 local parent = classFeature.inholder(self)
 local set = rawget(self, "csetname") or "NULL"
 prefix = prefix or "gribo_"
 if parent then
  outline(" " .. prefix .. "table" .. what .. "(gribo_S,\"", parent, "\",\"", self.lname, "\",", self.cgetname, "," .. set .. ");")
 else
  outline(" " .. prefix .. "global" .. what .. "(gribo_S,\"", self.lname, "\",", self.cgetname, ",", set, ");")
 end
end

-- A global's value is the accessor table, whose assignment event would run
-- the set function: the name is removed with a raw write.
function classVariable:unregister ()
 if classFeature.inholder(self) then return end
 outline(" lua_getglobals(gribo_S);\n lua_pushstring(gribo_S,\"", self.lname, "\"); lua_pushnil(gribo_S); lua_rawset(gribo_S,-3);\n lua_pop(gribo_S,1);")
end

function classVariable:print (ident, close)
 self:printfields(ident, close, "Variable", {"mod", "type", "ptr", "name", "def", "ret"; n = 6})
end
