-- Namespaces add no table: their members are bound where they stand.
check("function in a namespace", twice(4), 8)
check("nested namespace", thrice(2), 6)
check("nested namespace definition", four(), 4)
check("enumeration in a namespace", LOUD, 5)
local b = Box:new(7)
check("class in a namespace", b:width(), 7)
check("enumeration result", b:sound(), LOUD)
b:delete()
