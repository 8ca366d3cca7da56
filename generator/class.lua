-- Classes: a container whose members are bound into a Lua class table.

classClass = _class(classContainer, {
 type = "class",
 name = "",
 base = "",
})

-- n: name; p: base name or empty; b: body with its braces.
function Class (n, p, b)
 local c = _Class(_Container{name = n, base = p})
 push(c)
 c:parse(strsub(b, 2, -2))
 pop()
 return c
end

function _Class (t)
 return _member(t, classClass)
end

-- The class's tags first, then its members with the class current.
function classClass:decltag ()
 local _
 _, self.tag = tagvar(self.name)
 _, self.ctag = tagvar(self.name, "const")
 classContainer.decltag(self)
end

-- A class with a constructor: the binding makes its objects with new, so
-- compiled as C++ they are released with delete when no "delete" of the
-- package reaches them.
function classClass:register ()
 outline(" gribo_cclass(gribo_S,\"", self.name, "\",\"", self.base, "\");")
 if self.lnames["new"] then
  outline(" GRIBO_CLASSRELEASE(gribo_S,\"", self.name, "\",", self.name, ");")
 end
 self:each("register")
end

-- Members live in the class table: only its global goes.
function classClass:unregister ()
 outunsetglobal(self.name)
end

function classClass:print (ident, close)
 print(ident .. "Class{")
 print(ident .. " name = '" .. self.name .. "',")
 print(ident .. " base = '" .. self.base .. "';")
 self:printmembers(ident)
 print(ident .. "}" .. close)
end

-- C++ scopes a class nested in a class, but generated code names it
-- plainly: the preamble gives every nested class its plain name. Modules
-- and classes of the package start this for everything they hold; their
-- verbatim lines reach the head here, in the order of the package.
function classContainer:preamble ()
 local i = 1
 while i <= self.n do
  local f = self[i]
  if f.typedefs and f.type == "class" and self.type == "class" then
   output("#ifdef __cplusplus\ntypedef " .. f:scopedname() .. " " .. f.name .. ";")
   output("#endif\n")
  end
  f:preamble()
  i = i + 1
 end
end

-- The C++ name of a class: the names of the classes around it, then its own.
function classClass:scopedname ()
 local p = rawget(self, "parent")
 if p and p.type == "class" then
  return p:scopedname() .. "::" .. self.name
 end
 return self.name
end
