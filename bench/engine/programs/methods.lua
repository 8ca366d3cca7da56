local Point = {}
function Point:new(x, y) local o = {x = x, y = y, move = self.move, len = self.len} return o end
function Point:move(dx, dy) self.x = self.x + dx; self.y = self.y + dy end
function Point:len() return self.x * self.x + self.y * self.y end
local p = Point:new(0, 0)
local s = 0
for i = 1, 6000000 do p:move(1, 2); s = s + p:len() end
print(s)
