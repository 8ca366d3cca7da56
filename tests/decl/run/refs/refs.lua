-- Objects passed by reference refuse nil like a failed argument test.
local p = make(3, 4)
check("object by reference", getx(p), 3)
check_fails("nil for a reference", "getx(nil)",
  "error in function 'getx'.\n     argument #1 is 'nil'; 'const Point' expected.\n")
check("chain: reference overload", chain(p), 3)
check("chain: number overload", chain(7), 7)
check_fails("chain goes on after a refused nil", "chain(nil)",
  "error in function 'chain'.\n     argument #1 is 'nil'; 'number' expected.\n")
check("an earlier overload takes nil", later(nil), -1)
check("reference overload", later(p), 4)
reset(p)
check("reference reaches the object", getx(p), 0)
