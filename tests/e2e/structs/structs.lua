-- C structures through instance events, compiled as C99 (byte copies
-- released with free) and as C++ (copies released with delete); the
-- sanitizer build checks that every copy is released and matches.
p = make_point(1, 2)
local cases = {
  {"member", p.x, 1},
  {"member array", p.c[1], 3},
  {"member array, last", p.c[2], -1},
  {"function taking the structure", sum(p), 3},
  {"structure inside a copy", make_box(4, 5).corner.y, 5},
  {"member of a structure member", make_box(4, 5).n, 2},
}
local i = 1
while cases[i] do check(cases[i][1], cases[i][2], cases[i][3]) i = i + 1 end

p.x = 10
check("member write", sum(p), 12)
p.c[2] = 7
check("member array write", p.c[2], 7)
check_fails("member array above range", "x = p.c[3]", "array indexing out of range.")
p.label = "mine"
check("mate field", p.label, "mine")
check("copies are distinct", make_point(1, 2).label, nil)

points[1] = p
check("structure copied into a global array", points[1].x, 10)
points[1].y = 4
check("element written through its view", points[1].y, 4)
check("the source unchanged", p.y, 2)

local corner = make_box(8, 9).corner
for n = 1, 200 do local q = make_point(n, n) q.tag = n end
collectgarbage()
collectgarbage()
check("a member of a collected copy stays readable", corner.x, 8)

-- a structure made by C code with malloc, taken over: released with free
-- (the sanitizer build reports any other release)
local made = new_point(3, 4)
gribo.takeownership(made)
check("a taken-over structure", made.y, 4)
made = nil
collectgarbage()
