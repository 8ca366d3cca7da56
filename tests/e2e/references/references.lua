-- Parameters passed by reference (C++ only).
check("returned value through a reference", triple(2), 6)
check("object by const reference", sum(point_at(1)), 7)
check_fails("nil refused for an object by reference", "sum(nil)",
            "error in function 'sum'.\n     argument #1 is 'nil'; 'const Point' expected.\n")
check("object pointer through a reference", next_point(point_at(0)), point_at(1))
check("object pointer through a reference, wrapping", next_point(point_at(2)), point_at(0))
