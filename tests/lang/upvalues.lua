-- Upvalues and closures: %name copies a value when the closure is made.

-- a frozen copy of the enclosing local
local x = 1
g = function() return %x end
x = 2
eq(g(), 1, "later assignments to the local are not seen")

-- a global is read when the closure is made, not when it is called
gv = "before"
local h = function() return %gv end
gv = "after"
eq(h(), "before", "global upvalue read at creation")

-- each evaluation captures that iteration's value
fs = {}
for i = 1, 3 do fs[i] = function() return %i end end
for i = 1, 3 do eq(fs[i](), i, "closure of iteration " .. i) end
assert(fs[1] ~= fs[2], "each evaluation makes a new closure")
for k, v in {a = 1} do fk = function() return %k .. %v end end
eq(fk(), "a1", "upvalues of a table for")

-- parameters, and closures made by calls
function mk(v) return function() return %v end end
local c1, c2 = mk(1), mk(2)
eq(c1(), 1, "first closure keeps its value")
eq(c2(), 2, "second closure keeps its value")
assert(mk(1) ~= mk(1), "same code and value still give two closures")
function adder(n) return function(a) return a + %n end end
eq(adder(10)(5), 15, "parameter as upvalue")

-- tables are shared references: mutable private state
function counter()
  local state = {n = 0}
  return function() %state.n = %state.n + 1; return %state.n end
end
local ca, cb = counter(), counter()
ca(); ca()
eq(ca(), 3, "state kept between calls")
eq(cb(), 1, "separate state per closure")
local shared = {v = 1}
local reader = function() return %shared.v end
shared.v = 5
eq(reader(), 5, "changes inside a captured table are seen")
shared = {v = 9}
eq(reader(), 5, "rebinding the local is not seen")

-- method syntax on an upvalue
local objm = {val = 4}
function objm:get() return self.val end
local viaup = function() return %objm:get() end
eq(viaup(), 4, "%t:m()")
local setter = function(v) %objm.val = v end
setter(6)
eq(objm.val, 6, "%t.x = v")

-- each level captures from the level right above it
function level1(x1)
  return function(y1)
    local xx = %x1
    return function(z1) return %xx + %y1 + z1 end
  end
end
eq(level1(1)(2)(3), 6, "three levels")

-- resolution uses the scope at the point of the definition
function scopes()
  local v = 1
  local inner
  do
    local v = 2
    inner = function() return %v end
  end
  local outer = function() return %v end
  return inner(), outer()
end
local si, so = scopes()
eq(si, 2, "shadowing local active at the definition")
eq(so, 1, "outer local after the block")
later = "global later"
function notyet()
  local f = function() return %later end
  local later = "local later"
  return f()
end
eq(notyet(), "global later", "a local declared afterwards is not captured")

-- a recursive local function sees the global of the same name
f_rec = "global f_rec"
local f_rec = function() return %f_rec end
eq(f_rec(), "global f_rec", "%f inside local f = function ...")

-- arg and self as upvalues
function varcl(...) return function() return %arg.n end end
eq(varcl(1, 2, 3)(), 3, "%arg")
local so2 = {val = "self val"}
function so2:getter() return function() return %self.val end end
eq(so2:getter()(), "self val", "%self")

-- values of every type
local un = nil
local ufn = print
local uud = T_newud(77, 0)
local kinds = function() return %un, %ufn, %uud end
local k1, k2, k3 = kinds()
eq(k1, nil, "nil upvalue"); eq(k2, print, "function upvalue"); eq(k3, uud, "userdata upvalue")

-- one slot for repeated uses of the same name
local u = 2
local rep = function() return %u + %u + %u end
eq(rep(), 6, "repeated %u")
