-- Helpers shared by the language scripts (plain Lua 4.0).

-- Readable form of a value for failure messages.
function show(v)
  if type(v) == "string" then return "\"" .. v .. "\"" end
  return tostring(v)
end

-- Asserts got == exp and names both on failure.
function eq(got, exp, what)
  assert(got == exp, (what or "") .. ": expected " .. show(exp) .. ", got " .. show(got))
end

-- Message of the error that running src raises, or nil if it runs.
function errof(src, name)
  local st, msg = T_dostring(src, name or "=chunk")
  if st == 0 then return nil end
  return msg
end

-- Runs src as a chunk and returns its results; a failure counts as a failed
-- assertion naming src and the message.
function run(src)
  local r = pack(T_dostring(src, "=chunk"))
  if r[1] ~= 0 then
    assert(nil, "chunk failed: " .. src .. " -> " .. show(r[2]))
    return nil
  end
  return r[2], r[3], r[4], r[5]
end

-- Packs the arguments into a table with n.
function pack(...)
  return arg
end

-- Number of entries of t with a non-nil value.
function size(t)
  local n, k = 0, next(t, nil)
  while k do
    n = n + 1
    k = next(t, k)
  end
  return n
end

-- Concatenation of the strings of a list, merged pairwise so that long lists
-- stay cheap.
function join(list)
  local parts, n = list, getn(list)
  while n > 1 do
    local out, m, i = {}, 0, 1
    while i <= n do
      m = m + 1
      if i < n then out[m] = parts[i] .. parts[i + 1] else out[m] = parts[i] end
      i = i + 2
    end
    parts, n = out, m
  end
  return parts[1] or ""
end

-- 1 if needle occurs in s.
function has(s, needle)
  local n = strlen(needle)
  for k = 1, strlen(s) - n + 1 do
    if strsub(s, k, k + n - 1) == needle then return 1 end
  end
  return nil
end
