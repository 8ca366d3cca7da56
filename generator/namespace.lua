-- C++ namespaces: a namespace adds no Lua table. Its declarations are read
-- where it stands, into the current container, and the binding's head opens
-- the namespace (declaring it first, so the line compiles wherever it
-- lands) so that the unqualified names of generated code resolve.

-- Names of the namespaces being read, outermost first.
_namespaces = {n = 0}

-- n: the name (a::b for a nested definition); b: the body with its braces.
function Namespace (n, b)
 tinsert(_namespaces, n)
 local path = ""
 local open = ""
 local close = ""
 local i = 1
 while i <= _namespaces.n do
  local name = _namespaces[i]
  if i > 1 then path = path .. "::" end
  path = path .. name
  -- a::b opens as namespace a { namespace b {
  local inner, count = gsub(name, "::", " { namespace ")
  open = open .. "namespace " .. inner .. " { "
  close = close .. strrep("} ", count + 1)
  i = i + 1
 end
 -- head lines are written for features of the package itself
 local curr = classContainer.curr
 local root = curr
 while rawget(root, "parent") do
  root = root.parent
 end
 classContainer.curr = root
 Verbatim(open .. close .. "using namespace " .. path .. ";\n")
 classContainer.curr = curr
 curr:parse(strsub(b, 2, -2))
 tremove(_namespaces)
end
