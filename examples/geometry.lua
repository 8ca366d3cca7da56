-- The bundled example: a Lua 4.0 script using the geometry library.
print(format("max_points = %d, GEO_VERSION = %d", max_points, GEO_VERSION))
print(format("an inch is %g mm", units.mm_per_inch))
print(format("dist((0,0), (3,4)) = %g", geo.dist(0, 0, 3, 4)))
local mx, my = geo.midpoint(0, 0, 3, 4)
print(format("midpoint((0,0), (3,4)) = (%g, %g)", mx, my))
print(format("perimeter of the unit square = %g",
             geo.perimeter(4, {0, 1, 1, 0}, {0, 0, 1, 1})))
print("blue is " .. geo.color_name(blue) .. ", " .. geo_describe(green))
local a, b = geo.point(1, 1), geo.point(4, 5)
geo.move(a, -1, -1)
b.y = 4
print(format("a = (%g, %g), b = (%g, %g), apart %g", a.x, a.y, b.x, b.y,
             geo.point_dist(a, b)))
print("a is a " .. gribo.type(a))
print(format("the library measured %d distances", geo.calls()))
