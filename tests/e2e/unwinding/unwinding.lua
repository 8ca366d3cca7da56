-- A Lua error raised while a wrapper works with C++ objects held by value
-- leaves no object behind: once collected, the live count is back to what
-- the script holds (a skipped destructor would also leak its label).
a = Tally:new(1)
held = Tally.live

function settled (label)
  collectgarbage()
  check(label .. ": no object left behind", Tally.live, held)
end

-- refusing(n): an empty table whose elements read as a,
-- through the index event of tables; its nth read and every later one raise
refused = {}
settagmethod(tag({}), "index", function (t, i)
  local n = rawget(refused, t)
  if not n then return nil end
  reads = reads + 1
  if reads >= n then error("read refused") end
  return a
end)
function refusing (n)
  local t = {}
  reads = 0
  refused[t] = n
  return t
end

check("result by value", tally_of(5).n, 5)
check("fixed array", total({a, a, a}), 3)
check("variable-size array", count_of(2, {a, a}), 2)
check("method with an array", a:plus({a, a}), 3)
t = {a, a}
bump(t)
check("array written back", t[1].n + t[2].n, 4)
check("from copies", a.n, 1)
t = nil
settled("calls that succeed")

local failures = {
  -- the element tests read the table (3 reads), then the storage is filled
  {"element test raises", "total(refusing(1))", "read refused"},
  {"filling raises", "total(refusing(4))", "read refused"},
  {"last element raises", "total(refusing(6))", "read refused"},
  {"variable-size filling raises", "count_of(2, refusing(3))", "read refused"},
  {"method filling raises", "a:plus(refusing(3))", "read refused"},
}
for i = 1, getn(failures) do
  raises(failures[i][1], failures[i][2], failures[i][3])
  settled(failures[i][1])
end

-- a copy that cannot be made: the documented text, raised once the
-- wrapper's objects are gone
refuse_tally_copies(1)
raises("copy of a result", "x = tally_of(5)", "insuficient memory")
settled("copy of a result")
raises("copy written back", "bump({a, a})", "insuficient memory")
settled("copy written back")
refuse_tally_copies(nil)
check("copies again", tally_of(7).n, 7)

-- self is tested before any array storage is made
publish_null_tally()
raises("null self", "null_tally:plus({a, a})", "invalid 'self' in function 'plus'")
settled("null self")
null_tally = nil

a:delete()
collectgarbage()
check("every object destroyed", Tally.live, 0)
