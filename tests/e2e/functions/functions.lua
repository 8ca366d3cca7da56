-- Bound functions: every parameter form, overload chains, argument errors.
function f_error (name, narg, provided, expected)
  return format("error in function '%s'.\n     argument #%d is '%s'; '%s' expected.\n",
                name, narg, provided, expected)
end

check("numbers", add(1, 2.5), 3.5)
check("numeric strings pass a number test", add("1", "2"), 3)
check("default used", scaled(3), 6)
check("default overridden", scaled(3, 3), 9)
check("string", greet("you"), "hello, you")
check("number as string", greet(42), "hello, 42")
check("nil as a null string", greet(nil), "hello, nobody")
check("bool true", negate(1), nil)
check("bool false", negate(nil), 1)
check("bool zero is false", negate(0), 1)
check("void list", calls(), 1)
check("void list again", calls(), 2)

local q, r = divmod(17, 5)
check("returned values through pointers", q * 10 + r, 32)
check("returned value through a pointer, given", twice(4), 8)
check("fixed array read", sum3({1, 2, 3}), 6)
local t = {1, 2, 3}
scale3(t, 10)
check("fixed array written back", t[1] + t[2] + t[3], 60)
check("variable array read", sumn(2, {4, 5}), 9)
t = {1, -2, 3}
negn(3, t)
check("variable array written back", t[1] .. t[2] .. t[3], "-12-3")
negn(2, t)
check("only the given dimension written back", t[1] .. t[2] .. t[3], "1-2-3")

local tab = {}
check("LUA_VALUE result is the value itself", pick(1, "a", tab), tab)
check("LUA_VALUE accepts anything", pick(0, print, 1), print)
check("LUA_VALUE position still counted", after_value({}, 7), 7)
check_fails("argument after a LUA_VALUE is tested at its position", "after_value({}, 'x')",
            f_error("after_value", 2, "string", "number"))

local p = new_point(3, 4)
check("object pointer", point_x(p), 3)
check("object type", gribo.type(p), "Point")
check("nil as a null pointer", point_x(nil), -1)
check("object by value", norm1(new_point(-1, 2)), 3)
check_fails("nil refused for an object by value", "norm1(nil)",
            f_error("norm1", 1, "nil", "Point"))
check("same address, same userdata", origin_point(), origin_point())
check("object pointer through a pointer", swap_point(p), origin_point())
check("null object pointer through a pointer", point_x(swap_point(nil)), 9)
check_fails("wrong object argument", "point_x(5)", f_error("point_x", 1, "number", "const Point"))

-- overloads: the last declared is tried first, then back down to the first
check("overload: pair", over(1, 2), 12)
check("overload: string", over("s"), 100)
check("overload: a number passes the string test first", over(5), 100)
check_fails("overload: no match reports the first overload's test", "over({})",
            f_error("over", 1, "table", "number"))

check_fails("surplus argument", "add(1, 2, 3)", f_error("add", 3, "number", "[no object]"))
check_fails("missing argument", "add(1)", f_error("add", 2, "[no object]", "number"))
check_fails("wrong type", "add(1, {})", f_error("add", 2, "table", "number"))
check_fails("string not convertible", "add('one', 2)", f_error("add", 1, "string", "number"))
check_fails("surplus argument of a void list", "calls(1)", f_error("calls", 1, "number", "[no object]"))
check_fails("wrong array element", "sum3({1, 'x', 3})",
            f_error("sum3", 1, "array of string", "array of number (dimension=3)"))
check_fails("missing array element", "sum3({1, 2})",
            f_error("sum3", 1, "array of nil", "array of number (dimension=3)"))
check_fails("array argument that is no table", "sum3(3)", f_error("sum3", 1, "number", "table"))
check("a failed call changes nothing", add(2, 2), 4)

e2e_close()
check("closed: function", add, nil)
check("closed: overloaded function", over, nil)
e2e_open()
check("reopened", add(1, 1), 2)
