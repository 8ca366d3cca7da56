-- A C++ class library through instance events: members and methods through
-- the base chain, virtual methods, static members, constructors, operators,
-- arrays, objects returned by value and collected, mates, deletion.
-- Objects that check_fails and check_goes_on reach are globals. Overloads
-- are tried from the last declared: the constructor taking a string comes
-- first, since a number passes a string test.
-- Objects made with new belong to the script, which deletes them at the end;
-- copies returned by value are owned by Lua. The library checks at exit that
-- no Shape is left once the state is closed.
local made = {n = 0}
function new (class, ...)
  tinsert(arg, 1, class)
  local o = call(class.new, arg)
  tinsert(%made, o)
  return o
end

local base = live_shapes()
r = new(Rect, 2, 3)
s = new(Shape, 7)
local q = new(Square, 3)
local members = {
  {"own member", r.w, 2},
  {"base member", r.id, 1},
  {"own method", r:area(), 6},
  {"base method calling a virtual one", r:kind(), "solid"},
  {"base method on the base", s:kind(), "flat"},
  {"default argument", r:next_id(), 2},
  {"explicit argument", r:next_id(5), 6},
  {"default constructor", new(Rect):area(), 1},
  {"overloaded constructor", new(Rect, "square", 4):area(), 16},
  {"base constructor", s.id, 7},
  {"two levels down: method", q:area(), 9},
  {"two levels down: member", q.w, 3},
  {"own method of the derived class", q:side(), 3},
  {"derived object where the base is expected", area_of(q), 9},
  {"base object", area_of(s), 0},
  {"virtual method through a base pointer", shape_at(0):area(), 6},
  {"type of a base pointer", gribo.type(shape_at(0)), "Shape"},
  {"class without members of its own", new(Tag):next_id(2), 2},
}
local i = 1
while members[i] do check(members[i][1], members[i][2], members[i][3]) i = i + 1 end

r.w = 5
check("member write", r:area(), 15)
check("static member through the class", Shape.live, live_shapes())
check("static member through a derived class", Square.live, live_shapes())
Shape.made = 0
check("static member write", Rect.made, 0)
check_goes_on("member write of the wrong type", "r.w = 'wide'",
  "invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n")
check("the member kept its value", r.w, 5)

-- mates: fields that no setter takes, per object
r.note = "mine"
r.area = "hidden"
check("mate field", r.note, "mine")
check("a mate hides a method for its object only", r.area, "hidden")
check("other objects do not see it", new(Rect).note, nil)
check("other objects keep the method", q:area(), 9)

-- operators
a, b = new(Rect, 2, 3), new(Rect, 4, 1)
local ops = {
  {"+", a + b, 6, 4}, {"-", b - a, 2, -2}, {"*", a * 2, 4, 6}, {"/", a / 2, 1, 1.5},
}
i = 1
while ops[i] do
  check("operator " .. ops[i][1], ops[i][2].w .. " " .. ops[i][2].h, ops[i][3] .. " " .. ops[i][4])
  i = i + 1
end
check("operator <", a < b, nil)
check("operator < (true)", b < a, 1)
check("operator > rewritten", a > b, 1)
check("operator <= rewritten", a <= b, nil)
check("operator >= rewritten", a >= b, 1)
local chained = (a + b) * 2
check("chained temporaries", chained:area(), 96)
check("element read", a[1], 2)
a[2] = 9
check("element write", a.h, 9)
check_goes_on("missing operator", "x = s + s", "attempt to call a nil value")
check("a missing operator gives nil", x, nil)
check_fails("number first", "x = 2 * a", "attempt to index a number value")

-- member arrays: 1-based, per object, range checked, const
a.cells[1] = 4
check("member array", a.cells[1], 4)
check("member array of another object", b.cells[1], 0)
local p = a.cells
local first = b.cells[1]
p[3] = 5
check("a kept proxy stays with its object", a.cells[3], 5)
check("and leaves the other object alone", b.cells[3], 0)
check("const member array", a.ids[2], 2)
check("member array of the base through a derived object", q.cells[2], 0)
check_fails("member array below range", "x = a.cells[0]", "array indexing out of range.")
check_fails("member array above range", "x = a.cells[4]", "array indexing out of range.")
check_fails("member array index not a number", "x = a.cells.one", "invalid type in array indexing.")
check_fails("const member array write", "a.ids[1] = 0", "value of const field cannot be changed")
check("member array of a const object", gribo.cast(a, "const Rect").cells[1], 4)
check_fails("member array write on a const object", "gribo.cast(a, 'const Rect').cells[1] = 0",
  "value of const field cannot be changed")

-- global arrays
check("global array", weights[1], 0.5)
weights[3] = 4
check("global array write", weights[3], 4)
check("const global array", primes[2], 3)
check_fails("global array above range", "x = weights[4]", "array indexing out of range.")
check_fails("const global array write", "primes[1] = 1", "value of const array cannot be changed")
rects[1] = a
check("object element copied in", rects[1].w, 2)
rects[1].w = 8
check("object element written through its view", rects[1].w, 8)
check("the source object unchanged", a.w, 2)

-- objects returned by value are owned and collected
collectgarbage()
local before = live_shapes()
for n = 1, 50 do
  local t = make_rect(n, 1)
  local u = t:scaled(2) + make_square(n)
  u.note = n
end
collectgarbage()
check("copies collected, mates included", live_shapes(), before)
local kept = make_rect(1, 2).cells
collectgarbage()
check("a member-array proxy keeps its owner", kept[2], 0)
kept = nil
collectgarbage()
check("then the owner goes", live_shapes(), before)

-- a member or element read through an object keeps that object alive
local border, pane = make_frame().border, make_frame().panes[2]
collectgarbage()
check("member object of a collected copy", border:area(), 1)
check("element object of a collected copy", pane:area(), 9)
border, pane = nil, nil
collectgarbage()
collectgarbage()   -- the first cycle frees the views, which held the copies
check("then the copies go", live_shapes(), before)

-- deletion by the script
d = new(Square, 2)
d:delete()
check("delete through the base's delete", live_shapes(), before)
check_fails("use after delete", "x = d.w", "use of a deleted object")
check_fails("delete twice", "d:delete()", "use of a deleted object")
check_fails("delete twice through the class", "Rect.delete(d)",
  "error in function 'delete'.\n     argument #1 is 'deleted object'; 'Shape' expected.\n")
check_fails("method after delete", "Rect.area(d)",
  "error in function 'area'.\n     argument #1 is 'deleted object'; 'const Rect' expected.\n")
frame = Frame:new()
inner = frame.border
frame:delete()
check_fails("member object after its object was deleted", "x = inner.w", "use of a deleted object")
local copy = make_rect(1, 1)
copy:delete()
collectgarbage()
check("an owned copy deleted by the script is not deleted again", live_shapes(), before)

-- objects taken over are deleted through the nearest "delete": the base's
local adopted = Square:new(4)
gribo.takeownership(adopted)
gribo.takeownership(gribo.cast(Square:new(1), "const Square"))
adopted = nil
collectgarbage()
check("taken over, deleted through the base's delete", live_shapes(), before)

-- objects kept at the end are deleted when the state closes
survivor = make_square(5)
survivor.note = "kept"

i = 1
while made[i] do
  if gribo.type(made[i]) ~= "deleted object" then made[i]:delete() end
  i = i + 1
end
ops, chained = nil, nil
collectgarbage()
check("every object made with new deleted, every copy collected", live_shapes(), base + 1)
