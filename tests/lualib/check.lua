-- Small harness shared by the library test scripts. Run as:
--   lua check.lua <script>.lua -e "finish('<name>')"

T = {passed = 0, failed = 0}

-- printable form of a value, strings quoted
function show(v)
  if type(v) == "string" then return format("%q", v) end
  return tostring(v)
end

-- the values of a call as a list with n
function pack(...)
  return arg
end

function showlist(t)
  local s = "{"
  for i = 1, t.n do
    if i > 1 then s = s .. ", " end
    s = s .. show(t[i])
  end
  return s .. "}"
end

function pass()
  T.passed = T.passed + 1
end

function fail(what, detail)
  T.failed = T.failed + 1
  write(_STDERR, "FAIL ", what, ": ", detail, "\n")
end

function check(cond, what)
  if cond then pass() else fail(what, "condition false") end
end

function eq(got, want, what)
  if got == want then pass() else fail(what, "got " .. show(got) .. ", want " .. show(want)) end
end

-- compares two packed lists
function same(got, want, what)
  local ok = got.n == want.n
  local i = 1
  while ok and i <= want.n do
    ok = got[i] == want[i]
    i = i + 1
  end
  if ok then pass() else fail(what, "got " .. showlist(got) .. ", want " .. showlist(want)) end
end

-- The message of the error that f(args...) raises, or nil when it succeeds.
function errorof(f, args)
  ERRMSG = nil
  call(f, args or {}, "x", function(m) ERRMSG = m end)
  return ERRMSG
end

-- Checks that f(args...) raises exactly msg.
function raises(f, args, msg, what)
  local got = errorof(f, args)
  if got == msg then pass() else fail(what, "error " .. show(got) .. ", want " .. show(msg)) end
end

-- Checks that the text of chunk raises msg (the chunk is the test's label).
function raisesin(chunk, msg)
  raises(dostring, {chunk}, msg, chunk)
end

-- Runs f with _ALERT capturing what is reported; returns the captured text.
function alerted(f, args)
  local old = _ALERT
  ALERTS = ""
  _ALERT = function(s) ALERTS = ALERTS .. s end
  call(f, args or {}, "x")
  _ALERT = old
  return ALERTS
end

function finish(name)
  print(format("%s: %d passed, %d failed", name, T.passed, T.failed))
  if T.failed > 0 then exit(1) end
end
