-- Adjustment of multiple results, parameters and varargs.

function r0() end
function r1() return "one" end
function r3() return 1, 2, 3 end
function n(...) return arg.n end

-- Positions that keep every value, and positions that keep one
local counts = {
  {n(r3()), 3, "last argument"},
  {n(0, r3()), 4, "last argument after others"},
  {n(r3(), 0), 2, "earlier argument"},
  {n(r0()), 0, "no results as last argument"},
  {n(r0(), r0()), 1, "no results as earlier argument"},
  {n((r3())), 3, "parentheses do not truncate"},
  {n(r3(), (r3())), 4, "parenthesised last argument"},
  {n(r3() + 0), 1, "operand"},
  {n(nil or r3()), 1, "or operand"},
  {n(n(r3())), 1, "nested count"},
  {n"x", 1, "string call sugar"},
  {T_argc(r3()), 3, "C function receives every value"},
  {T_argc(1, nil, nil), 3, "C function receives trailing nils"},
  {T_argc(), 0, "C function without arguments"},
  {n(T_many(150)), 150, "many C results"},
  {n(T_many(500)), 500, "500 results into a vararg function"},
}
for i = 1, getn(counts) do
  eq(counts[i][1], counts[i][2], counts[i][3])
end

-- return lists
function ret_all() return r3() end
function ret_after() return 0, r3() end
function ret_before() return r3(), 0 end
function ret_paren() return (r3()) end
function ret_none() return r0() end
function ret_nothing() end
local rets = {
  {n(ret_all()), 3, "return f()"}, {n(ret_after()), 4, "return x, f()"},
  {n(ret_before()), 2, "return f(), x"}, {n(ret_paren()), 3, "return (f())"},
  {n(ret_none()), 0, "return of no results"}, {n(ret_nothing()), 0, "falling off the end"},
}
for i = 1, getn(rets) do
  eq(rets[i][1], rets[i][2], rets[i][3])
end

-- assignment and local initialisers
local a, b, c, d = r3()
eq(a, 1, "local a from r3"); eq(c, 3, "local c from r3"); eq(d, nil, "padding with nil")
local e, f, g = 0, r3()
eq(f, 1, "expanded after a value"); eq(g, 2, "cut to the targets")
local h, i2, j = r3(), 10
eq(h, 1, "earlier call keeps one"); eq(i2, 10, "next value"); eq(j, nil, "padded")
x_g, y_g = (r3())
eq(x_g, 1, "parenthesised call in assignment")
eq(y_g, 2, "second value of a parenthesised call")
local p, q = r0()
eq(p, nil, "no results pad"); eq(q, nil, "no results pad second")
local p1, p2, p3 = r3(), r3()
eq(p2, 1, "last call expanded"); eq(p3, 2, "last call second value")

-- extra expressions are evaluated; a trailing call is made with no results
calls = 0
function bump() calls = calls + 1; return "bumped" end
local only = 1, bump()
eq(only, 1, "target keeps the first value")
eq(calls, 1, "extra expression evaluated")
local only2 = 1, 2, bump()
eq(calls, 2, "trailing call beyond the targets is made")
local nn1, nn2 = bump()
eq(nn1, "bumped", "call result")

-- constructors keep one value per list item
local c1 = {r3()}
eq(size(c1), 1, "{f()} keeps one value")
local c2 = {r3(), r3()}
eq(c2[2], 1, "each list item keeps one value")
eq(size(c2), 2, "{f(), f()}")
local c3 = {0, r3()}
eq(c3[3], nil, "last list item is not expanded")
local c4 = {[r3()] = r3()}
eq(c4[1], 1, "record key and value keep one value")
eq(size(c4), 1, "one record entry")
local c5 = {T_many(5)}
eq(size(c5), 1, "C results in a constructor")

-- indices, conditions and for headers keep one value
local t = {"first", "second"}
eq(t[r3()], "first", "index keeps one value")
if r0() then assert(nil, "no results is a false condition") end
local iters = 0
for k = r3(), 5 do iters = iters + 1 end
eq(iters, 5, "for header items keep one value")

-- Lua functions adjust arguments to their parameters
function two(a, b) return a, b end
local t1, t2 = two(1)
eq(t2, nil, "missing argument is nil")
eq(n(two(1, 2, 3)), 2, "extra arguments are dropped")

-- varargs
function va(a, ...) return a, arg end
local cases = {
  {pack(va(1)), 0}, {pack(va(1, 2, 3)), 2}, {pack(va(nil, nil, nil, 3)), 3},
  {pack(va()), 0}, {pack(va(1, r3())), 3},
}
for i = 1, getn(cases) do
  local packed, extra = cases[i][1], cases[i][2]
  eq(packed[2].n, extra, "arg.n of vararg case #" .. i)
end
local _, varg = va(0, "x", nil, "z")
eq(varg[1], "x", "arg[1]"); eq(varg[2], nil, "arg[2] nil"); eq(varg[3], "z", "arg[3]")
eq(size(varg), 3, "arg holds the values and n")
function va_reassign(...) arg = 5; return arg end
eq(va_reassign(1, 2), 5, "arg is an ordinary local")
function va_fresh(...) return arg end
assert(va_fresh() ~= va_fresh(), "each call gets a new arg table")
-- the main chunk has no arg local
arg = "global arg"
eq(run("return arg"), "global arg", "chunk sees the global arg")
arg = nil

-- method calls and results through several levels
local obj = {m = function(self, ...) return self, arg.n end}
local self_, cnt = obj:m(r3())
eq(self_, obj, "method receives the object")
eq(cnt, 3, "method arguments expanded")
function pass(...) return T_many(arg.n) end
eq(n(pass(1, 2, 3, 4)), 4, "results passed through a Lua function")
