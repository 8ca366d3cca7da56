-- Run in the tool's start-up in place of the generator scripts: the
-- interpreter of the tool has the script module gribo.
function expect (what, got, want)
 if got ~= want then
  error(what .. ": got " .. tostring(got) .. ", want " .. tostring(want))
 end
end

expect("the module", gribo.type(gribo), "generic module")
expect("the options table", gribo.type(flags), "table")
expect("a number", gribo.type(GRIBO_VERSION), "string")
local n = {count = 0}
gribo.foreach({a = 1, [".b"] = 2}, function () %n.count = %n.count + 1 end)
expect("foreach", n.count, 1)
write("gribo module: ok\n")
-- the run ends as the generator's does, so the tool exits with status 0
_runsucceeded()
