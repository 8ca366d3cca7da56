-- Importing module names as globals.
check("bound global before the import", level, 1)
gribo.using(a)
check("module variable replaces a bound global", level, 10)
level = 11
check("writing reaches the module variable", a.level, 11)
check("the replaced global's setter did not run", global_level_now(), 1)
check("module function", half(4), 2)
check("module constant", ONLY_A, 1)
check("shared name from the first module", SHARED, 2)
gribo.using(b)
check("the later import wins", SHARED, 3)
check("names of the first import stay", ONLY_A, 1)

a.added = 5
check("names added later are not imported", added, nil)
ONLY_A = 7
check("assigning an imported constant changes the module field", a.ONLY_A, 7)

local reported, completed = e2e_run("gribo.using({x = 5})")
check("plain table: the script goes on", completed, 1)
check("plain table: one message, foreach's", reported.n, 1)
check("plain table: about the missing .get", strfind(reported[1] or "", "table expected") ~= nil, 1)
check("plain table: its names are imported", x, 5)

using_calls = 0
local saved = foreach
foreach = function (t, f) using_calls = using_calls + 1; return %saved(t, f) end
gribo.using(b)
foreach = saved
check("using calls the current foreach, twice", using_calls, 2)
