local t = {1,2;x=3}
for k,v in t do t[k]=nil end
function f(a,...) return %g, arg.n end
