-- What the host's helpers for the parse give, by patterns: the models that
-- the unit checks parse with and that the host's helpers are checked
-- against.
function parsescan_model (s, pos)
 local n = strlen(s)
 local _, e = strfind(s, "^%s*", pos)
 local at = e + 1
 local b = -1
 if at <= n then
  b = strbyte(s, at)
 end
 local wend
 _, wend = strfind(s, "^[_%w]*", at)
 local at2, b2 = 0, -1
 if wend >= at and strfind(s, "^%s", wend + 1) then
  _, e = strfind(s, "^%s*", wend + 1)
  at2 = e + 1
  if at2 <= n then
   b2 = strbyte(s, at2)
  end
 end
 local runend
 _, runend = strfind(s, "^[%s_@%w%*&~]*", pos)
 local bn = -1
 if runend < n then
  bn = strbyte(s, runend + 1)
 end
 return at, b, wend, at2, b2, runend, bn
end

function findcontrol_model (s, from)
 return strfind(s, "[^ -~%s\128-\255]", from or 1)
end

function retype_model (s, word, r)
 local t = gsub(s, "([^%w_])" .. word .. "%s*%*", "%1" .. r)
 return t
end
