-- The script module gribo: type names, iteration, script classes, base,
-- cast, ownership, closing and reopening.

function arg_error (name, narg, provided, expected)
  return "error in function '" .. name .. "'.\n     argument #" .. narg ..
         " is '" .. provided .. "'; '" .. expected .. "' expected.\n"
end

local square = new_square()
local shape = new_shape(3)

-- type of every kind of value
Script = {}
gribo.class(Script)
local instance = {}
gribo.instance(instance, Script)
local types = {
  {"number", 1, "number"},
  {"string", "s", "string"},
  {"nil", nil, "nil"},
  {"table", {}, "table"},
  {"function", print, "function"},
  {"object", shape, "Shape"},
  {"derived object", square, "Square"},
  {"const object", const_shape(shape), "const Shape"},
  {"plain userdata", as_pointer(shape), "userdata"},
  {"class table", Shape, "class Shape"},
  {"module table", shapes, "generic module"},
  {"the module itself", gribo, "generic module"},
  {"script class", Script, "generic class"},
  {"script instance", instance, "[undefined]"},
}
for i = 1, getn(types) do
  check("type of " .. types[i][1], gribo.type(types[i][2]), types[i][3])
end
check("type with no argument", gribo.type(), "[no object]")

-- Extra arguments: the "#f" message of each function.
local extra = {
  {"using", "gribo.using(shapes, 1)", 2},
  {"type", "gribo.type(1, 2)", 2},
  {"foreach", "gribo.foreach({}, print, 3)", 3},
  {"class", "gribo.class({}, nil, 3)", 3},
  {"instance", "gribo.instance({}, Script, 3)", 3},
  {"base", "gribo.base(1, 2)", 2},
  {"cast", "gribo.cast(1, 'Shape', 3)", 3},
  {"takeownership", "gribo.takeownership(1, 2)", 2},
}
for i = 1, getn(extra) do
  local e = extra[i]
  check_fails("extra argument to " .. e[1], e[2], arg_error(e[1], e[3], "number", "[no object]"))
end

-- Absent first arguments: a "#f" error where nothing sensible can be done.
check_fails("using with no argument", "gribo.using()", arg_error("using", 1, "[no object]", "table"))
check_fails("foreach with no argument", "gribo.foreach()", arg_error("foreach", 1, "[no object]", "table"))
check_fails("foreach with no function", "gribo.foreach({1})", arg_error("foreach", 2, "[no object]", "function"))
check_fails("class with no argument", "gribo.class()", arg_error("class", 1, "[no object]", "table"))
check_fails("instance with no argument", "gribo.instance()", arg_error("instance", 1, "[no object]", "table"))
check("base with no argument", gribo.base(), nil)
check("cast of no object", gribo.cast(nil, "Shape"), nil)

-- foreach over a table: library fields (keys beginning with '.') skipped,
-- keys passed as they are
local seen = {n = 0}
gribo.foreach({10, 20; a = 30, [".get"] = 1, [".x"] = 2, ["a.b"] = 4},
  function (k, v) %seen[k] = v; %seen.n = %seen.n + 1 end)
check("foreach: pairs passed", seen.n, 4)
check("foreach: number keys as numbers", seen[2], 20)
check("foreach: string keys", seen.a, 30)
check("foreach: a dot inside a key is no library field", seen["a.b"], 4)
check("foreach: dot keys skipped", seen[".get"], nil)

local calls = {n = 0}
local results = {gribo.foreach({1, 2, 3}, function (k, v) %calls.n = %calls.n + 1; return k end)}
check("foreach: a result stops the iteration", calls.n, 1)
check("foreach: the module function returns nothing", getn(results), 0)

failing_calls = 0
local reported, completed = e2e_run(
  "gribo.foreach({1, 2, 3}, function () failing_calls = failing_calls + 1; error('failed in foreach') end)")
check("foreach: a failing function stops the iteration", failing_calls, 1)
check("foreach: its error is reported once", reported.n, 1)
check("foreach: the message", reported[1], "failed in foreach")
check("foreach: the script goes on", completed, 1)

local reported, completed = e2e_run("gribo.foreach(5, print)")
check("foreach over a number: Lua's message, and the script goes on",
      reported.n == 1 and completed, 1)

local saved = foreach
foreach = nil
calls.n = 0
gribo.foreach({1}, function () %calls.n = %calls.n + 1 end)
foreach = saved
check("foreach: the function saved at opening serves", calls.n, 1)

calls.n = 0
gribo.foreach(shape, function () %calls.n = %calls.n + 1 end)
check("foreach over an object without mate", calls.n, 0)

-- base
check("base of a number", gribo.base(5), nil)
check("base of a string", gribo.base("s"), nil)
check("base of an object: its class", gribo.base(square), Square)
check("base of a const object: its class", gribo.base(const_shape(shape)), Shape)
check("base of a class table", gribo.base(Square), Shape)
check("base of a root class", gribo.base(Shape), nil)
check("base of a script instance: its raw .base", gribo.base(instance), nil)

-- cast
local view = gribo.cast(square, "Shape")
check("cast: the view's type", gribo.type(view), "Shape")
check("cast: another value than the object", view ~= square, 1)
check("cast: the same view each time", gribo.cast(square, "Shape"), view)
check("cast: the view passes the base's checks", sides_of(view), 4)
local pointer = as_pointer(square)
check_fails("a plain userdata fails the argument check", "sides_of(as_pointer(new_square()))",
            arg_error("sides_of", 1, "userdata", "Shape"))
check("cast of a plain userdata passes it", sides_of(gribo.cast(pointer, "Shape")), 4)
check("cast to an unregistered name: the plain userdata", gribo.cast(square, "Nothing"), pointer)
check("cast to a nil name: the plain userdata", gribo.cast(square, nil), pointer)
check("cast to a name longer than any buffer", gribo.cast(square, strrep("x", 9000)), pointer)
check("cast to a const type", gribo.type(gribo.cast(square, "const Square")), "const Square")
check("cast of a table", gribo.cast({}, "Shape"), nil)
check("cast of a number", gribo.cast(5, "Shape"), nil)
check_fails("cast without a name", "gribo.cast(new_square())", arg_error("cast", 2, "[no object]", "string"))
check_fails("cast with a table for the name", "gribo.cast(new_square(), {})", arg_error("cast", 2, "table", "string"))
check_fails("cast to a class table's name", "gribo.cast(new_square(), 'class Shape')",
            "invalid type 'class Shape' in function 'cast': not a bound type.")
check_fails("cast to a number", "gribo.cast(new_square(), 'number')",
            "invalid type 'number' in function 'cast': not a bound type.")

-- takeownership of what is no object
local not_objects = {
  {"a table", "{}"}, {"a number", "5"}, {"nothing", ""}, {"a plain userdata", "as_pointer(new_shape(1))"},
}
for i = 1, getn(not_objects) do
  check_fails("takeownership of " .. not_objects[i][1], "gribo.takeownership(" .. not_objects[i][2] .. ")",
              "cannot take ownership of specified obejct.")
end

-- class and instance refusals
check_fails("class of a number", "gribo.class(5)", arg_error("class", 1, "number", "table"))
SelfBase = {}
check_fails("a class as its own base", "gribo.class(SelfBase, SelfBase)",
            "invalid 'base' in function 'gribo_class': a class cannot be its own base.")
A = {}; B = {}
gribo.class(A)
gribo.class(B, A)
check_fails("a class as the base of its base", "gribo.class(A, B)",
            "invalid 'base' in function 'gribo_class': a class cannot be its own base.")
check("a refused base leaves the class as it was", gribo.base(A), nil)
check_fails("instance of a number", "gribo.instance(5, Script)", arg_error("instance", 1, "number", "table"))
check_fails("instance of an object", "gribo.instance(new_shape(1), Script)", arg_error("instance", 1, "Shape", "table"))
local unregistered = "unregistered 'classobj' in function 'gribo_instance'."
check_fails("instance of a plain table's class", "gribo.instance({}, {})", unregistered)
check_fails("instance of no class", "gribo.instance({})", unregistered)
check_fails("instance of a bound class", "gribo.instance({}, Shape)", unregistered)
check_fails("instance of a forged class", "gribo.instance({}, {['.itag'] = tag(new_shape(1))})", unregistered)

-- foreach over an object's mate: the fields the script stored on it
local marked = new_shape(2)
marked.color = "red"
marked.sides = 5
marked[".note"] = 1
local fields = {n = 0}
gribo.foreach(marked, function (k, v) %fields[k] = v; %fields.n = %fields.n + 1 end)
check("foreach over a mate: its fields", fields.n == 1 and fields.color, "red")
check("a member set through its setter is no mate field", marked.sides, 5)

-- script classes
Animal = {legs = 4}
function Animal:describe () return "legs " .. self.legs end
function Animal:sound () return "..." end
gribo.class(Animal)
Dog = {}
function Dog:sound () return "woof" end
gribo.class(Dog, Animal)
local rex = {name = "rex"}
gribo.instance(rex, Dog)
check("instance: a method of its class", rex:sound(), "woof")
check("instance: a method of the class's base", rex:describe(), "legs 4")
check("class: a member of its base", Dog.describe, Animal.describe)
rex.legs = 3
check("instance: its own field wins", rex:describe(), "legs 3")
check("instance: the class keeps its field", Animal.legs, 4)
rex.sound = function () return "own" end
check("instance: its own method wins", rex:sound(), "own")
check("instance: a missing member", rex.missing, nil)
check("base of a script class", gribo.base(Dog), Animal)
check("base of a root script class", gribo.base(Animal), nil)
check("type of an instance of a derived script class", gribo.type(rex), "[undefined]")
local old_tag = tag(rex)
gribo.class(Dog, Animal)
check("class again: a new instance tag", tag(Dog[".itag"]) == old_tag, nil)
check("class again: earlier instances read through the class", rex.describe, Animal.describe)

Fancy = {}
function Fancy:label () return "fancy " .. self.object:diagonal() end
gribo.class(Fancy, Square)
local fancy = {object = new_square()}
gribo.instance(fancy, Fancy)
check("bound base: the script class's own method", fancy:label(), "fancy 14")
check("bound base: a method of the bound class", fancy.diagonal, Square.diagonal)
check("bound base: a method of the bound class's base", fancy.area, Shape.area)
check("bound base: its constructor", gribo.type(fancy.new()), "Square")
check("base of a script class with a bound base", gribo.base(Fancy), Square)

-- a view made by cast reads through the class of its type
check("cast view: the base's methods", view:area(), 40)
check("cast view: the same C++ object", view:kind(), 4)
check("cast view: not the derived class's methods", view.diagonal, nil)
square.tagline = "mine"
check("cast view: no share in the object's mate", view.tagline, nil)

-- takeownership: the object is deleted when the collector frees it
collectgarbage()
local deleted = shapes.deleted()
owned = new_shape(1)
gribo.takeownership(owned)
collectgarbage()
check("owned: alive while referenced", shapes.deleted(), deleted)
owned = nil
collectgarbage()
check("owned: deleted at the next collection", shapes.deleted(), deleted + 1)

owned = new_shape(1)
gribo.takeownership(owned)
gribo.takeownership(owned)
owned = nil
collectgarbage()
check("taken twice: deleted once", shapes.deleted(), deleted + 2)

owned = new_square()
local owned_view = gribo.cast(owned, "Shape")
gribo.takeownership(owned)
gribo.takeownership(owned_view)
owned = nil
collectgarbage()
check("two views: the earlier owner deletes nothing", shapes.deleted(), deleted + 2)
check("two views: the last owner is alive", owned_view.sides, 4)
owned_view = nil
collectgarbage()
check("two views: the last owner deletes it", shapes.deleted(), deleted + 3)

owned = const_shape(new_shape(1))
gribo.takeownership(owned)
owned = nil
collectgarbage()
check("a const object taken over is deleted", shapes.deleted(), deleted + 4)

gone = new_shape(1)
gone:delete()
check("a deleted object", gribo.type(gone), "deleted object")
check_fails("takeownership of a deleted object", "gribo.takeownership(gone)",
            "cannot take ownership of specified obejct.")
check_fails("cast of a deleted object", "gribo.cast(gone, 'Shape')", "use of a deleted object")
check("deleted once", shapes.deleted(), deleted + 5)

-- closing and reopening the module
local old = gribo
close_gribo()
check("closed: the global is gone", gribo, nil)
check("closed: the script class stays", old.type(Script), "generic class")
open_gribo()
check("reopened: a new module table", gribo ~= old, 1)
check("reopened: its functions", gribo.type(square), "Square")
check("reopened: foreach", gribo.foreach({}, print), nil)
