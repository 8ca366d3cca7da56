-- Checks for end-to-end scripts. A message that reaches the error hook
-- outside check_fails and check_goes_on counts as a failure.
e2e = {passed = 0, failed = 0}

function e2e_result (ok, label, detail)
  if ok then
    e2e.passed = e2e.passed + 1
  else
    e2e.failed = e2e.failed + 1
    print("FAIL " .. label .. ": " .. detail)
  end
end

function _ERRORMESSAGE (msg)
  if e2e.reported then
    tinsert(e2e.reported, msg)
  else
    e2e_result(nil, "unexpected error", tostring(msg))
  end
end

function show (v)
  if type(v) == "string" then return format("%q", v) end
  return tostring(v)
end

-- got and want compare with ==
function check (label, got, want)
  e2e_result(got == want, label, "got " .. show(got) .. ", want " .. show(want))
end

-- Runs code; returns the messages it reported and whether it ran to its end.
function e2e_run (code)
  local reported = {n = 0}
  e2e.reported = reported
  local result = dostring(code .. "\nreturn 'completed'")
  e2e.reported = nil
  return reported, result == "completed"
end

function e2e_describe (reported, completed)
  local s = completed and "ran to its end" or "stopped"
  s = s .. ", reported " .. reported.n .. " message(s)"
  for i = 1, reported.n do s = s .. "\n    " .. show(reported[i]) end
  return s
end

-- code raises the error want, which ends it
function check_fails (label, code, want)
  local reported, completed = e2e_run(code)
  e2e_result(not completed and reported.n == 1 and reported[1] == want, label,
             e2e_describe(reported, completed) .. "\n  want " .. show(want))
end

-- code reports the messages given (through protected calls) and goes on
function check_goes_on (label, code, ...)
  local reported, completed = e2e_run(code)
  local ok = completed and reported.n == arg.n
  local want = ""
  for i = 1, arg.n do
    ok = ok and reported[i] == arg[i]
    want = want .. "\n    " .. show(arg[i])
  end
  e2e_result(ok, label, e2e_describe(reported, completed) .. "\n  want" .. want)
end

-- code reports one message that holds text, and stops, or with goes_on
-- goes on (an error inside a tag-method handler's protected call)
function raises (label, code, text, goes_on)
  local reported, completed = e2e_run(code)
  e2e_result(completed == goes_on and reported.n == 1 and strfind(reported[1], text, 1, 1),
             label, e2e_describe(reported, completed) .. "\n  want the text " .. show(text))
end
