-- Functions and methods: the wrapper through which Lua calls one C
-- function, method, constructor or destructor, and its overload chain.

classFunction = _class(classFeature, {
 mod = "",
 type = "",
 ptr = "",
 name = "",
 const = "",
 args = {n = 0},
})

-- True when the modifiers begin with the word static.
function isstatic (mod)
 if mod == "" or strbyte(mod) ~= 115 then return nil end  -- "s"
 return strfind(mod, "^static$") or strfind(mod, "^static%s")
end

-- d: head text; a: parameter list with its parentheses; c: const mark.
function Function (d, a, c)
 local args = sharedarguments(a)
 local f = Declaration(d, "func")
 f.args = args
 f.const = c
 return _Function(f)
end

-- The parameters of a list with its parentheses, in order. Lists repeat,
-- so the texts of the parameters of the last lists met are remembered
-- (the list's own text is their key).
_ARGLISTS_SIZE = 512
_arglists = {n = 0}

function arguments (a)
 local l = _arglists[a]
 if not l then
  local inner = strsub(a, 2, -2)
  if strfind(inner, "(", 1, 1) or strfind(inner, ")", 1, 1) then
   if strfind(inner, "%(%s*%*") then
    error("#invalid parameter list: function pointers are not supported")
   end
   error("#invalid parameter list: a parameter in parentheses")
  end
  l = split(inner, ",")
  if _arglists.n >= _ARGLISTS_SIZE then _arglists = {n = 0} end
  _arglists.n = _arglists.n + 1
  _arglists[a] = l
 end
 local n = l.n
 local args = {n = n}
 local i = 1
 while i <= n do
  args[i] = Declaration(l[i], "var")
  i = i + 1
 end
 return args
end

-- The parameters of a function's list as arguments gives them, shared:
-- outside a class, a list met again with the same type names in scope
-- (the current container's type cache), none of whose names has become a
-- user type since and none of whose parameters got an invented name, is
-- the same list of declarations, whose walks then give the same texts
-- (joinparams keeps them with the list). The last lists are remembered,
-- from the cache's second list on (one typedef per function would end
-- each memo unused).
_sharedlists = nil
_sharedlists_cache = nil
_sharedlists_count = 0

function sharedarguments (a)
 local c = classContainer.curr
 local cache = c and c.type ~= "class" and (_typecache[c] or _typecacheof(c))
 if not cache then return arguments(a) end
 if cache ~= _sharedlists_cache then
  _sharedlists_cache = cache
  _sharedlists = nil
  return arguments(a)
 elseif not _sharedlists or _sharedlists_count >= _ARGLISTS_SIZE then
  _sharedlists = {}
  _sharedlists_count = 0
 end
 local args = _sharedlists[a]
 if args then
  local i = 1
  while i <= args.n and not _usertype[args[i].name] do
   i = i + 1
  end
  if i > args.n then return args end
 end
 local number = _varnumber
 args = arguments(a)
 if number == _varnumber then
  _sharedlists[a] = args
  _sharedlists_count = _sharedlists_count + 1
  args.shared = 1
 end
 return args
end

function _Function (t)
 if t.const ~= "const" and t.const ~= "" then
  error("#invalid 'const' specification")
 end
 _member(t, classFunction)
 local class = classFeature.inclass(t)
 if class then
  if t.name == class then
   t.name = "new"
   t.lname = "new"
   t.type = class
   t.ptr = "*"
  elseif t.name == "~" .. class then
   t.name = "delete"
   t.lname = "delete"
  end
 end
 if not t.lname then t.lname = t.name end
 t.cname = classFeature.cfuncname(t, "griboI") .. classFunction.overload(t)
 return t
end

-- The overload number as the C name ends with it; the number itself is
-- kept for the fall-back to the previous overload.
function classFunction:overload ()
 local text = classContainer.overload(self.parent, self.lname)
 self.ovnumber = tonumber(text)
 self.ovtext = text
 return text
end

-- A shared list (sharedarguments) is tagged once for the type names in
-- scope where the walk runs.
function classFunction:decltag ()
 local memo = walkmemo()
 classDeclaration.tagin(self, memo)
 local args = self.args
 local cache
 if args.shared and _classtypedefs == 0 then
  local c = classContainer.curr
  cache = c and (_typecache[c] or _typecacheof(c))
  if cache and args.tagged == cache then return end
 end
 local i = 1
 while i <= args.n do
  classDeclaration.tagin(args[i], memo)
  i = i + 1
 end
 args.tagged = cache
end

-- True for an empty parameter list or (void).
function classFunction:voidlist ()
 return self.args.n == 1 and self.args[1].type == "void"
end

-- The parameters as the wrapper walks them: the list is empty for (void).
function classFunction:params ()
 if classFunction.voidlist(self) then return {n = 0} end
 return self.args
end

function classFunction:hasresult ()
 return self.type ~= "" and self.type ~= "void"
end

-- The text of the call with its result line, args the text of its
-- arguments (a wrapper's lines are built as text, each as output writes it
-- at the start of a line, and written by one output call), and for a
-- result its texts (resulttexts).
function classFunction:outcall (callee, args)
 -- the line ends in ";" (a line break follows); after the cast's blank,
 -- another comes before a callee that begins like a word
 local word = _output_word[strbyte(callee) or 0]
 if classFunction.hasresult(self) then
  local texts = classFunction.resulttexts(self)
  local head = texts[1]
  if word then head = head .. " " end
  return head .. callee .. "(" .. args .. ");\n", texts
 end
 local lead = " "
 if word then lead = _output_twoblanks end
 return lead .. callee .. "(" .. args .. ");\n"
end

-- The texts of a function's result: the start of the call's line up to
-- the cast (the local that keeps the result), and the push of the result.
-- Return types repeat, so they are remembered (walkmemo), by type,
-- modifiers, pointer and returned-value mark (the tag and kind follow).
function classFunction:resulttexts ()
 local memo = walkmemo()
 if not memo then return classFunction.makeresulttexts(self) end
 local type, mod, ptr, ret = self.type, self.mod, self.ptr, self.ret
 local level = memo.results[type] or walkmemonew(memo, "results", type)
 local next = level[mod]
 if not next then
  next = {}
  level[mod] = next
 end
 level = next
 next = level[ptr]
 if not next then
  next = {}
  level[ptr] = next
 end
 local texts = next[ret]
 if not texts then
  texts = classFunction.makeresulttexts(self)
  next[ret] = texts
 end
 return texts
end

function classFunction:makeresulttexts ()
 local rtype = classDeclaration.modtext(self.mod) .. self.type .. self.ptr
 local cast = rtype
 if rawget(self, "ret") == "*" then
  rtype = rtype .. "*"
  cast = rtype
 elseif self.mod ~= "" and self.basic ~= 0 and strfind(" " .. self.mod .. " ", "%sconst%s") then
  -- a qualifier on a cast to a scalar type means nothing (and warns)
  cast = classDeclaration.unconstmod(self.mod) .. self.type
 end
 local head = rtype .. " griboI_ret = (" .. cast .. ") "
 local lead = " "
 if _output_word[strbyte(head)] then lead = _output_twoblanks end
 return {lead .. head, classFunction.outresult(self)}
end

-- The arguments of a call: the first n parameters as the call takes them,
-- separated by commas, as writing each in turn after "(" gives them.
function _passtexts (params, n)
 if n < 1 then return "" end
 local text = outcalltext(classDeclaration.passtext(params[1]))
 local i = 2
 while i <= n do
  text = text .. "," .. outcalltext(classDeclaration.passtext(params[i]))
  i = i + 1
 end
 return text
end

-- The text that pushes the result of the call.
function classFunction:outresult ()
 local t, ctype = basicctype(self.type)
 if t then
  if rawget(self, "ret") == "*" then
   return " if (griboI_ret) gribo_push" .. t .. "(gribo_S,(" .. ctype .. ")*griboI_ret);\n else lua_pushnil(gribo_S);\n"
  end
  return " gribo_push" .. t .. "(gribo_S,(" .. ctype .. ")griboI_ret);\n"
 elseif self.ptr == "*" then
  return " gribo_pushusertype(gribo_S,(void*)griboI_ret," .. self.tag .. ");\n"
 elseif self.ptr == "&" then
  return " gribo_pushusertype(gribo_S,(void*)&griboI_ret," .. self.tag .. ");\n"
 end
 return ""
end

function classFunction:isobjectresult ()
 return classFunction.hasresult(self) and self.basic == 0 and self.ptr == ""
end

-- The text of the call of a function that returns an object by value and
-- of the push of its owned copy. Compiled as C++, the result lives in a
-- scope of its own whose copy raises no Lua error (a failure throws, for
-- the wrapper's handler); the copy is recorded and pushed once the result
-- is gone.
function classFunction:outobjectresult (callee, args)
 return " void* griboI_clone;\n {\n" .. classFunction.outcall(self, callee, args) ..
  "#ifdef __cplusplus\n griboI_clone = gribo_trycopy(griboI_ret);\n#else\n" ..
  " griboI_clone = gribo_copy(gribo_S,(void*)&griboI_ret,sizeof(" .. self.type .. "));\n#endif\n }\n" ..
  "#ifdef __cplusplus\n gribo_setrelease(gribo_S,griboI_clone,griboI_releaseof<" .. self.type .. ">());\n#endif\n" ..
  " gribo_pushusertype(gribo_S,gribo_doclone(gribo_S,griboI_clone," .. self.tag .. ")," .. self.tag .. ");\n"
end

-- The texts that the operation op gives for every parameter with its
-- stack index, in order; the first parameter is at index first.
function _eachparam (params, first, op)
 if params.n < 1 then return "" end
 local text = op(params[1], first)
 local i = 2
 while i <= params.n do
  text = text .. op(params[i], first + i - 1)
  i = i + 1
 end
 return text
end

-- The wrapper: the tests of the arguments, the locals that receive them,
-- the call with its results, and the fall-back when a test fails, written
-- by one output call. w holds what the parts share: the class (or nil),
-- static, withself, the stack index of the first parameter, the
-- parameters, and arrays when one of them is an array.
function classFunction:supcode ()
 local class = classFeature.inclass(self)
 local static = isstatic(self.mod)
 if static then self.mod = gsub(self.mod, "^static%s*", "") end
 local w = {class = class, static = static, first = 1, params = classFunction.params(self)}
 w.withself = class and not static and self.name ~= "new"
 if class then w.first = 2 end
 local tests, locals, args, pushes, nret = classFunction.joinparams(w)

 local c1, c2, c3 = classFunction.commenttext(self, class)
 local f1, f2, f3 = classFunction.fallbacktext(self)
 -- compiled as C++, an exception that escapes the body is raised as a Lua
 -- error once its handler has ended (nothing in C); a destructor is left
 -- to the language's own rule
 local open, close = "\n else\n {\n GRIBO_TRY {\n", " }\n GRIBO_CATCH(gribo_S)\n }\n return "
 if class and self.name == "delete" then
  open, close = "\n else\n {\n", " }\n return "
 end
 locals = classFunction.outlocals(self, w, locals)
 local body
 body, nret = classFunction.outinvoke(self, w, args, pushes, nret)
 output(c1 .. c2 .. c3 .. "static int " .. self.cname .. "(lua_State* gribo_S)\n{\n if (\n" ..
  classFunction.selftest(self, w) .. tests .. " !gribo_isnoobj(gribo_S," .. numtext(w.first + w.params.n) ..
  ")\n )\n goto gribo_lerror;" .. open .. locals .. body .. close .. numtext(nret) .. ";\n" .. f1 .. f2 .. f3 ..
  "\n}\n\n")
end

-- The texts of w's parameters, each kind joined: their tests, their
-- locals, the call's arguments, the pushes of their returned values and
-- how many; marks w.arrays.
function classFunction.joinparams (w)
 local params = w.params
 local first = w.first
 -- a shared list's texts, kept for the type names in scope where the walk
 -- runs (a class typedef may make a walk change a parameter's type)
 local cache
 if params.shared and _classtypedefs == 0 then
  local c = classContainer.curr
  cache = c and (_typecache[c] or _typecacheof(c))
  local joined = params.joined
  if joined and joined.cache == cache and joined.first == first then
   w.arrays = joined.arrays
   return joined[1], joined[2], joined[3], joined[4], joined[5]
  end
 end
 local tests, locals, args, pushes, nret = "", "", "", "", 0
 local memo = params.n > 0 and walkmemo()
 local i = 1
 while i <= params.n do
  local p = params[i]
  if p.dim ~= "" then w.arrays = 1 end
  local test, declare, pass, push, n = classFunction.paramtexts(p, first + i - 1, memo)
  if i == 1 then
   tests, locals, args = test, declare, pass
  else
   tests, locals, args = tests .. test, locals .. declare, args .. "," .. pass
  end
  if n > 0 then
   pushes = pushes .. push
   nret = nret + n
  end
  i = i + 1
 end
 if cache then
  params.joined = {tests, locals, args, pushes, nret; cache = cache, first = first, arrays = w.arrays}
 end
 return tests, locals, args, pushes, nret
end

-- The texts of a parameter at the stack index narg: its test line (none
-- for LUA_VALUE), its local, its argument of the call, and the push of its
-- returned value with how many it pushes. Parameters repeat, so the texts
-- are remembered (walkmemo), by every field they read; an array's are
-- made each time.
_PARAM_MEMO_SIZE = 512

function classFunction.paramtexts (p, narg, memo)
 if not memo or p.dim ~= "" then return _paramtexts(p, narg) end
 local params = memo.params
 if memo.count >= _PARAM_MEMO_SIZE then
  params = {}
  memo.params = params
  memo.count = 0
 end
 local key = narg .. "\1" .. p.type .. "\1" .. p.mod .. "\1" .. p.ptr .. "\1" .. p.ret .. "\1" .. p.name .. "\1" ..
  p.def .. "\1" .. p.basic .. "\1" .. (p.tag or "") .. "\1" .. (rawget(p, "refptr") or "")
 local t = params[key]
 if not t then
  local test, declare, pass, push, n = _paramtexts(p, narg)
  t = {test, declare, pass, push, n}
  params[key] = t
  memo.count = memo.count + 1
 end
 return t[1], t[2], t[3], t[4], t[5]
end

function _paramtexts (p, narg)
 local test = ""
 if p.basic ~= "value" then test = classDeclaration.outchecktype(p, narg, " !", " ||\n") end
 local push, n = classDeclaration.retvalue(p)
 return test, classDeclaration.declare(p, narg), outcalltext(classDeclaration.passtext(p)), push, n
end

-- The condition that sends a call whose arguments do not fit to the
-- fall-back tests self first (its line, or none), each parameter, and no
-- argument past the last.
function classFunction:selftest (w)
 if not w.withself then return "" end
 local tag = self.parent.tag
 if self.const == "const" then tag = self.parent.ctag end
 return " !gribo_istype(gribo_S,1," .. tag .. ",0) ||\n"
end

-- The text of self (tested first) and of the parameters read into locals,
-- arrays tested and filled. Compiled as C++, no local is an object with a
-- destructor: such a local would be skipped by a Lua error raised past it.
function classFunction:outlocals (w, locals)
 local class = w.class
 local text = locals
 if w.withself then
  local const = ""
  if self.const == "const" then const = "const " end
  text = outindented(outjoined(const .. class .. "* self = (" .. const .. class .. "*) ", "gribo_getusertype(gribo_S,1,0);")) ..
   " if (!self) gribo_error(gribo_S,\"invalid 'self' in function '" .. self.name .. "'\");\n" .. text
 end
 if w.arrays then
  text = text .. _eachparam(w.params, w.first, classDeclaration.testarray) ..
   _eachparam(w.params, w.first, classDeclaration.getarray)
 end
 return text
end

-- The text of the call itself and of the pushing of its results, and how
-- many values it pushes; args, pushes, nret: the parameters' (joinparams).
function classFunction:outinvoke (w, args, pushes, nret)
 local class, params = w.class, w.params
 if class and self.name == "delete" then
  return " delete self;\n", 0
 elseif class and self.name == "operator&[]" then
  -- the value is the last parameter; the others are the index
  return outcalltext(" self->operator[](" .. _passtexts(params, params.n - 1)) ..
   outcalltext(outjoined(") = ", classDeclaration.passtext(params[params.n]) .. ";")), 0
 end
 local callee = self.name
 if class and self.name == "new" then callee = "new " .. class
 elseif class and w.static then callee = class .. "::" .. self.name
 elseif class then callee = "self->" .. self.name end
 local call
 if classFunction.isobjectresult(self) then
  call = classFunction.outobjectresult(self, callee, args)
  nret = nret + 1
 else
  local result
  call, result = classFunction.outcall(self, callee, args)
  if result then
   pushes = result[2] .. pushes
   nret = nret + 1
  end
 end
 local text = " {\n" .. call .. pushes .. " }\n"
 if w.arrays then
  text = text .. _eachparam(params, w.first, classDeclaration.setarray)
 end
 return text, nret
end

-- The fall-back lines: arguments that do not fit go to the previous
-- overload, or, past the first, to the error. Like the comment line, in
-- three pieces, for the wrapper's one concatenation.
function classFunction:fallbacktext ()
 local n = self.ovnumber
 if n >= 1 then
  local stem = strsub(self.cname, 1, -strlen(self.ovtext) - 1)
  return "gribo_lerror:\n return " .. stem .. format("%02d", n - 1) .. "(gribo_S);", "", ""
 end
 return "gribo_lerror:\n gribo_error(gribo_S,\"#ferror in function '", self.lname, "'.\");\n return 0;"
end

function classFunction:commenttext (class)
 if class then
  return outcalltext(outjoined("/* method: " .. self.name .. " of class ", class .. " */")), "", ""
 end
 return "/* function: ", self.name, " */\n"
end

function classFunction:register ()
 local parent = parentarg(classFeature.inholder(self))
 outline(" gribo_function(gribo_S,", parent, ",\"", self.lname, "\",", self.cname, ");")
end

function classFunction:unregister ()
 if not classFeature.inholder(self) then
  outunsetglobal(self.lname)
 end
end

-- The dump; head is the header word (an operator prints its own).
function classFunction:print (ident, close)
 self:printhead(ident, "Function")
 self:printbody(ident, close)
end

function classFunction:printhead (ident, head)
 print(ident .. head .. "{")
end

function classFunction:printbody (ident, close)
 local fields = {"mod", "type", "ptr", "name", "const", "cname", "lname"; n = 7}
 local i = 1
 while i <= fields.n do
  print(ident .. " " .. fields[i] .. " = '" .. (self[fields[i]] or "") .. "',")
  i = i + 1
 end
 print(ident .. " args = {")
 i = 1
 while i <= self.args.n do
  self.args[i]:print(ident .. " ", ",")
  i = i + 1
 end
 print(ident .. " }")
 print(ident .. "}" .. close)
end
