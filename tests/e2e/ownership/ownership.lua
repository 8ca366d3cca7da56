-- Objects made with new and taken over, of classes that bind no destructor:
-- the collector deletes each with its own class's destructor (or, through a
-- base tag, with the base's virtual one); the library counts the live ones.
-- What is still owned at the end goes when the state closes.
local base = live_objects()

-- {label, code that makes one object and takes it over, objects it counts}
local cases = {
  {"constructor of a class without destructor", "o = Plain:new(4) gribo.takeownership(o)", 1},
  {"derived object through a base tag", "o = as_base(Derived:new()) gribo.takeownership(o)", 2},
  {"derived object through its own tag", "o = Derived:new() gribo.takeownership(o)", 2},
  {"class without constructor, virtual base destructor", "o = new_leaf() gribo.takeownership(o)", 1},
  {"virtual methods, destructor not virtual", "o = Poly:new() gribo.takeownership(o)", 1},
}
local i = 1
while cases[i] do
  local c = cases[i]
  dostring(c[2])
  collectgarbage()
  check(c[1] .. ": alive while referenced", live_objects(), base + c[3])
  o = nil
  collectgarbage()
  check(c[1] .. ": destructor ran on collection", live_objects(), base)
  i = i + 1
end

local d = as_base(Derived:new())
check("virtual method through the base tag", d:kind(), 1)
collectgarbage()
check("not owned: not deleted", live_objects(), base + 2)
gribo.takeownership(d)
d = nil
collectgarbage()
check("owned later: deleted", live_objects(), base)

-- a class whose destructor is protected: usable, deleted by its own code
local g = Guarded:new(3)
check("protected destructor: constructor", g.v, 3)
Guarded:destroy(g)
check("protected destructor: deleted by the library", live_objects(), base)

-- owned at the end: deleted by lua_close
kept = Plain:new(1)
gribo.takeownership(kept)
kept_derived = as_base(Derived:new())
gribo.takeownership(kept_derived)
