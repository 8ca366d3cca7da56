-- Operators: C++ operator members bound as methods under fixed Lua names,
-- which the object events of the runtime call. operator[] gives a reading
-- method and, when its result is assignable, an element setter.

classOperator = _class(classFunction, {
 kind = "",
})

-- Operator symbol (blanks removed) -> Lua method name.
_TM = {
 ["+"] = "operator_add",
 ["-"] = "operator_sub",
 ["*"] = "operator_mul",
 ["/"] = "operator_div",
 ["<"] = "operator_lt",
 ["[]"] = "operator_get",
 ["&[]"] = "operator_set",
}

-- d: head up to and including the word operator; k: the symbol; a: the
-- parameter list with its parentheses; c: const mark.
function Operator (d, k, a, c)
 local args = arguments(a)
 -- an element can be assigned only through a non-const reference
 local assignable = strfind(d, "&", 1, 1) and not strfind(" " .. d, "[^_%w]const[^_%w]")
 if k == "[]" then
  d = gsub(d, "&", "")
 elseif k == "&[]" then
  local v = Declaration(d, "var")
  v.name = "griboI_value"
  tinsert(args, v)
 end
 local f = Declaration(d, "func")
 if k == "[]" and (args.n < 1 or isbasic(args[1].type) ~= "number") then
  error("operator[] can only be defined for numeric index.")
 end
 f.args = args
 f.const = c
 f.kind = gsub(k, "%s", "")
 f.lname = _TM[f.kind]
 if not f.lname then
  error("gribo: no support for operator" .. f.kind)
 end
 if f.kind == "[]" and assignable then
  Operator(d, "&" .. k, a, c)
 end
 return _Operator(f)
end

function _Operator (t)
 if t.const ~= "const" and t.const ~= "" then
  error("#invalid 'const' specification")
 end
 _member(t, classOperator)
 if not t:inclass() then
  error("#operator can only be defined as class member")
 end
 t.cname = classFeature.cfuncname(t, "griboI") .. classFunction.overload(t)
 t.name = t.name .. t.kind
 return t
end

function classOperator:print (ident, close)
 self:printhead(ident, "Operator")
 print(ident .. " kind = '" .. self.kind .. "',")
 self:printbody(ident, close)
end
