-- What the host's helpers for the parse give, by patterns: the models that
-- the unit checks parse with and that the host's helpers are checked
-- against.
function parsescan_model (s, pos, words)
 local n = strlen(s)
 local _, e = strfind(s, "^%s*", pos)
 local at = e + 1
 local b = -1
 if at <= n then
  b = strbyte(s, at)
 end
 local wend
 _, wend = strfind(s, "^[_%w]*", at)
 local at2 = 0
 if wend >= at and strfind(s, "^%s", wend + 1) then
  _, e = strfind(s, "^%s*", wend + 1)
  at2 = e + 1
 end
 local runend
 _, runend = strfind(s, "^[%s_@%w%*&~]*", pos)
 local bn = -1
 if runend < n then
  bn = strbyte(s, runend + 1)
 end
 local key = b
 local list = words and words[b]
 local i = 1
 while list and list[i] do
  local w = list[i][1]
  if strsub(s, at, at + strlen(w) - 1) == w then
   key = key + list[i][2]
   local seconds = list[i][3]
   local j = 1
   while seconds and at2 > 0 and wend - at + 1 == strlen(w) and seconds[j] do
    local w2 = seconds[j][1]
    if strsub(s, at2, at2 + strlen(w2) - 1) == w2 then
     key = key + seconds[j][2]
    end
    j = j + 1
   end
  end
  i = i + 1
 end
 return at, b, wend, at2, runend, bn, key
end

function findcontrol_model (s, from)
 return strfind(s, "[^ -~%s\128-\255]", from or 1)
end

function retype_model (s, word, r)
 local t = gsub(s, "([^%w_])" .. word .. "%s*%*", "%1" .. r)
 return t
end

-- A text of 1 to most of the pieces, drawn by draw (draw(n) gives 1 to n).
function randomtext (pieces, most, draw)
 local text = ""
 local n = draw(most)
 while n > 0 do
  text = text .. pieces[draw(getn(pieces))]
  n = n - 1
 end
 return text
end
