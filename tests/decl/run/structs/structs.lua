-- Structures through functions and global arrays.
local p = pairs[2]
set_pair(p, 1, 2)
check("element pushed by address", pair_sum(pairs[2]), 3)
check("structure by value", pair_sum(p), 3)
swap_pair(p)
pairs[1] = p
check("copied into an array element", pair_sum(pairs[1]), 3)
set_pair(p, 5, 5)
check("the copy is the element's own", pair_sum(pairs[1]), 3)
set_pair(ppairs[1], 4, 4)
check("pointer element reaches the array", pair_sum(pairs[1]), 8)
check_fails("element by value refuses a number", "pairs[2] = 5",
  "invalid type in array assignment.\n     value is 'number'; 'Pair' expected.\n")
check_fails("element by value refuses nil", "pairs[2] = nil",
  "invalid type in array assignment.\n     value is 'nil'; 'Pair' expected.\n")
check("const array of structures", gribo.type(sizes[1]), "const Size")
check_fails("const array of structures is read-only", "sizes[1] = pairs[1]",
  "value of const array cannot be changed")
local m = make_pair(2, 5)
check("structure returned by value", pair_sum(m), 7)
check("its copy is owned by the script", gribo.type(m), "Pair")
check("structure with array members returned by value", gribo.type(make_span()), "Span")
local v = {make_pair(1, 1), m}
double_all(v)
check("array of structures written back", pair_sum(v[2]), 14)
check("written back as new copies", pair_sum(m), 7)
m, v = nil, nil
collectgarbage()
