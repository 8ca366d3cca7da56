-- Arrays of a module and static member arrays, read and written through
-- the module and the class table; member arrays only through an object.

-- module arrays: 1-based, written through to C, range and type errors
check("module array", m.grid[1], 1)
check("module array, last element", m.grid[4], 4)
m.grid[2] = 20
check("module array write reaches C", grid_at(1), 20)
check("module array reads it back", m.grid[2], 20)
check("const module array", m.ids[3], 9)
check("module array of objects", m.slots[2].v, 200)
m.slots[1].v = 101
check("object element written through its view", slot_at(0), 101)
local kept = m.grid
kept[3] = 30
check("a kept module proxy", grid_at(2), 30)
gribo.using(m)
check("module array imported by using", grid[2], 20)

local errors = {
  {"module array below range", "x = m.grid[0]", "array indexing out of range."},
  {"module array above range", "x = m.grid[5]", "array indexing out of range."},
  {"module array write above range", "m.grid[5] = 1", "array indexing out of range."},
  {"module array index not a number", "x = m.grid.one", "invalid type in array indexing."},
  {"const module array write", "m.ids[1] = 0", "value of const array cannot be changed"},
  {"static array below range", "x = Grid.scale[0]", "array indexing out of range."},
  {"static array above range", "x = Grid.scale[4]", "array indexing out of range."},
  {"const static array write", "Grid.sizes[1] = 0", "value of const field cannot be changed"},
  {"member array through the class", "x = Grid.row[1]", "invalid 'self' in accessing array 'row'"},
  {"member array write through the class", "Grid.row[1] = 5", "invalid 'self' in accessing array 'row'"},
  {"member array through a derived class", "x = SubGrid.row[1]", "invalid 'self' in accessing array 'row'"},
}
for i = 1, getn(errors) do
  check_fails(errors[i][1], errors[i][2], errors[i][3])
end
check("a refused write leaves the const array", m.ids[1], 7)

-- static member arrays through the class table, a derived class and objects
check("static array through the class", Grid.scale[1], 0.5)
Grid.scale[2] = 5
check("static array write reaches C", scale_at(1), 5)
check("const static array", Grid.sizes[2], 8)
check("static array through a derived class", SubGrid.scale[2], 5)
check("static array of objects", Grid.cells[2].v, 20)
Grid.cells[1].v = 11
check("static object element written through its view", cell_at(0), 11)
local g = Grid:new()
gribo.takeownership(g)
check("static array through an object", g.scale[2], 5)
g.scale[3] = 7
check("and through the class again", Grid.scale[3], 7)
check("member array through an object", g.row[2], 2)
local s = Grid.scale
s[1] = 9
check("a kept class proxy", scale_at(0), 9)
