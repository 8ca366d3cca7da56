-- The bundled example: a Lua 4.0 script using the geometry library.

-- constants, functions and arrays
print(format("max_points = %d, GEO_VERSION = %d", max_points, GEO_VERSION))
print(format("an inch is %g mm", units.mm_per_inch))
print(format("dist((0,0), (3,4)) = %g", geo.dist(0, 0, 3, 4)))
local mx, my = geo.midpoint(0, 0, 3, 4)
print(format("midpoint((0,0), (3,4)) = (%g, %g)", mx, my))
print(format("perimeter of the unit square = %g",
             geo.perimeter(4, {0, 1, 1, 0}, {0, 0, 1, 1})))
print("blue is " .. geo.color_name(blue) .. ", " .. geo_describe(green))

-- a class: objects made with new belong to the script
local a = Point:new(3, 4)
local o = Point:new()                  -- the defaults: (0, 0)
print(format("a = (%g, %g) is %g from o = (%g, %g); a Point has %d dimensions",
             a.x, a.y, a:dist(o), o.x, o.y, Point.DIMENSIONS))
a:move(1, -1)
a[1] = 2                               -- operator[]: element 1 is y
print(format("a moved to (%g, %g); a is a %s", a[0], a[1], gribo.type(a)))

-- a derived class: a Circle is a Point with a radius
local c = Circle:new(1, 1, 2)
c:move(1, 0)
print(format("circle at (%g, %g), radius %g, area %.2f, %g from a",
             c.x, c.y, c.radius, c:area(), c:dist(a)))

-- operator+ returns a new Point by value: a copy that Lua owns
local sum = a + c
print(format("a + c = (%g, %g); %d Points alive", sum.x, sum.y, Point.live))
sum = nil
collectgarbage()
print(format("the copy collected: %d Points alive", Point.live))
a:delete()
o:delete()
c:delete()
print(format("deleted: %d Points alive", Point.live))
print(format("the library measured %d distances", geo.calls()))
