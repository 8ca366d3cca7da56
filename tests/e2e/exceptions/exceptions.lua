-- C++ exceptions that escape a bound function become Lua errors.
check("no exception", element(1), 2)
local raised = {
  {"vector::at out of range", "element(7)", "range_check"},
  {"std::invalid_argument", "checked(-1)", "negative: x"},
  {"not a std::exception", "throw_int()", "unknown C++ exception"},
  {"with an array argument taken", "sum_then_throw(2, {1, 2})", "sum was 3"},
  {"constructor", "a = Account:new(-5)", "no negative opening"},
}
for i = 1, getn(raised) do raises(raised[i][1], raised[i][2], raised[i][3]) end
check("the failed constructor made nothing", Account.live, 0)

-- inside a protected call the script goes on
local reported, completed = e2e_run("ok = call(element, {9}, 'x', nil)")
check("protected call returns nil", ok, nil)
check("and the script went on", completed, 1)
check("the call was made", calls(), 3)

acc = Account:new(10)
check("method without exception", acc:withdraw(4), 6)
check_fails("method", "acc:withdraw(100)", "insufficient funds")
check("balance unchanged", acc.balance, 6)
check("element read", acc[1], -4)
raises("element read out of range", "local x = acc[5]", "range_check", 1)
raises("element write out of range", "acc[5] = 1", "range_check", 1)
acc[1] = 7
check("element write", acc[1], 7)
acc:delete()
check("deleted", Account.live, 0)

-- the copy of an object passed by value is made inside the guarded call
tok = Token:new(3)
check("object by value", weigh(tok), 3)
refuse_copies(1)
raises("copy constructor of a value argument", "weigh(tok)", "copy refused")
raises("assignment to an object variable", "current = tok", "assignment refused", 1)
check("the variable kept its value", current.weight, 1)
refuse_copies(nil)
check("copies again", weigh(tok), 3)
current = tok
check("assigned", current.weight, 3)
tok:delete()
