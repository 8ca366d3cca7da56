-- Objects by value and by pointer, arrays, returned values, LUA_VALUE and
-- pointer results, through the generated wrappers.
local p = make(1, 2)
local q = make(10, 20)
check("object by value", byval(p), 3)
check("object by pointer", byptr(p), 1)
check("nil for a pointer is NULL", byptr(nil), -1)
check_fails("nil for an object by value", "byval(nil)",
  "error in function 'byval'.\n     argument #1 is 'nil'; 'Point' expected.\n")
check_fails("missing object by value", "byval()",
  "error in function 'byval'.\n     argument #1 is '[no object]'; 'Point' expected.\n")

-- (a successful call writes copies of the elements back, which the runtime
-- never releases for a type that is not a bound class)
check_fails("nil element of an array of objects by value", "sumx({make(1, 2)})",
  "error in function 'sumx'.\n     argument #1 is 'array of nil'; 'array of Point (dimension=2)' expected.\n")

check("variable dimension", total(3, {1, 2, 3}), 6)
check("two variable dimensions", two(2, {1, 2}, {3, 4}), 10)
-- the first array is allocated when the second fails its test: both are
-- released on the way out (the sanitizer build reports a leak otherwise)
check_fails("failed element of a later array", "two(2, {1, 2}, {3, 'x'})",
  "error in function 'two'.\n     argument #3 is 'array of string'; 'array of number (dimension=2)' expected.\n")

local t = {1, 2, 3}
twice(t)
check("array written back", t[1] + t[2] + t[3], 12)
local c = {"1", "2", "3"}
check("const array is read", csum(c), 6)
check("const array is not written back", type(c[1]), "string")

check("pointer result", find(1), 20)
check("null pointer result", find(5), nil)
check("pointer to string result", label(1), "one")
check("null pointer to string result", label(7), nil)

local v = {}
local a, b = pick(v)
check("LUA_VALUE result", a, v)
check("LUA_VALUE returned value", b, v)
a, b = pick("s")
check("LUA_VALUE string", a .. b, "ss")

local whole, frac = split(2.5, 0, 0)
check("returned values", whole + frac * 10, 7)

here = q
check("variable by value", byval(here), 30)
check_goes_on("nil to a variable by value", "here = nil",
  "invalid type in variable assignment.\n     value is 'nil'; 'Point' expected.\n")
check("refused assignment leaves the variable", byval(here), 30)
current = q
check("variable by pointer", byptr(current), 10)
current = nil
check("nil to a variable by pointer", byptr(current), -1)
