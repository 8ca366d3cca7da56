-- The wrappers of methods, operators and arrays, called through the class
-- tables and globals; instance events are not needed for these calls.
-- Every object made here is deleted at the end, copies included.
local made = {n = 0}
function keep (class, o)
  tinsert(%made, {class, o})
  return o
end
function P (o) return keep(Point, o) end

local p = P(Point:new(1, 2))
local q = P(Point:new(p))
check("default arguments", Point.length(P(Point:new())), 0)
check("copy constructor overload", Point.length(q), 3)
check("const method", Point.length(p), 3)
check("static method", Point.length(P(Point:unit())), 2)
check("method by value", Point.length(P(Point.add(p, q))), 6)
check("reference result", Point.length(Point.me(p)), 3)
check("static method by pointer", Point.length(Point:origin()), 0)

local ops = {
  {"operator_add", {p, q}, 6},
  {"operator_sub", {p, q}, 0},
  {"operator_mul", {p, 2}, 6},
  {"operator_div", {p, 2}, 1.5},
}
local i = 1
while ops[i] do
  local o = ops[i]
  check(o[1], Point.length(P(call(Point[o[1]], o[2]))), o[3])
  i = i + 1
end
check("operator_lt", Point.operator_lt(P(Point:new()), p), 1)
Point.operator_set(p, 2, 7)
check("element setter", Point.operator_get(p, 2), 7)
check("no setter for a value result", Row.operator_set, nil)
check("no setter for a const reference", CRow.operator_set, nil)
check("read-only element", Row.operator_get(keep(Row, Row:new()), 2), 6)
local r = keep(Ref, Ref:new())
Ref.operator_set(r, 2, 9)
check("setter through a const operator", Ref.operator_get(r, 2), 9)
check("static const member", Point.dims, 2)
check("class constant", Point.UNIT, 1)
b = keep(Box, Box:new())
Point.operator_set(P(Box.operator_get(b, 1)), 1, 4)
check("element read by value is a copy", Point.operator_get(P(Box.operator_get(b, 1)), 1), 0)

check("global array of numbers", cells[10], 0)
cells[10] = 2.5
check("global array write", cells[10], 2.5)
check("const global array", primes[4], 7)
check_fails("index out of range", "local v = cells[11]", "array indexing out of range.")
check_fails("index below range", "local v = cells[0]", "array indexing out of range.")
check_fails("index not a number", "local v = cells['x']", "invalid type in array indexing.")
check_fails("const array write", "primes[1] = 1", "value of const array cannot be changed")
table[1] = p
check("object element by value is copied in", Point.length(table[1]), 3)
check("pointer element pushed as stored", Point.length(ptable[1]), 3)
check_fails("element by value refuses a number", "table[2] = 1",
  "invalid type in array assignment.\n     value is 'number'; 'Point' expected.\n")
check_fails("element by value refuses nil", "table[2] = nil",
  "invalid type in array assignment.\n     value is 'nil'; 'Point' expected.\n")
check_fails("pointer element refuses another type", "ptable[3] = keep(Row, Row:new())",
  "invalid type in array assignment.\n     value is 'Row'; 'Point' expected.\n")
ptable[3] = q
check("pointer element stored", Point.length(ptable[3]), 3)

check("function by value", Point.length(P(mid(p, q))), 3)
check("object argument by value", dist(P(Point:new(4, 6)), p), 7)
local pts = {P(Point:new(1, 1)), P(Point:new(2, 2))}
scale(pts, 3)
check("array of object pointers", Point.length(pts[2]), 12)

check("const object takes a const method", Point.length(first()), 3)
check_fails("const object refuses a method that is not const", "Point.me(first())",
  "error in function 'me'.\n     argument #1 is 'const Point'; 'Point' expected.\n")
check("const copy returned by value", gribo.type(corner()), "const Point")

-- member arrays through objects
check("member array through an object", p.c[1], 1)
p.c[2] = 3
check("member array write", Point.operator_get(p, 2), 3)
check("static member array", p.s[3], 3)
check_fails("object element refuses a number", "b.corners[1] = 5",
  "invalid type in array assignment.\n     value is 'number'; 'Point' expected.\n")
check_fails("const member array", "b.fixed[1] = b.corners[1]", "value of const field cannot be changed")
check("const member array read", Point.length(b.fixed[1]), 15)

local o = keep(Outer, Outer:new())
check("nested class and class typedef", Outer.get(o, keep(Inner, Inner:new())), 7)
check("class in a module is a global", type(keep(Setting, Setting:new())), "userdata")

i = 1
while made[i] do
  made[i][1].delete(made[i][2])
  i = i + 1
end
collectgarbage()
-- left: the two elements of table and the static origin; the const copy
-- was collected
check("every object deleted", live_points(), 3)
