-- The run: read the input named by the command line, parse it, and write
-- the binding, the structure dump or nothing, then the header file. Files
-- are written under the names that _outputpath gives and take their places
-- only once everything is written; the run ends by telling the host that
-- it succeeded (any error before leaves the exit status 1).

-- Makes the file named by name the current output; returns the name it is
-- written under, or nil and the error. early: only an output written to a
-- temporary file is opened (else nothing is returned): opening a pipe
-- waits for its reader, and a file written in place must keep its text
-- through a run that fails.
function _tryoutput (name, early)
 local path, msg = _outputpath(name)
 if not path then
  return nil, "#" .. msg
 end
 if early and path == name then
  return nil
 end
 local h, why = writeto(path)
 if not h then
  return nil, "#" .. why .. ": " .. name
 end
 _outname = name
 return path
end

function _openoutput (name)
 local path, msg = _tryoutput(name)
 if not path then
  error(msg)
 end
 return path
end

-- Flushes and closes the current output, checking that every write went
-- through; standard output becomes current again.
function _closeoutput ()
 local ok, msg = _flushcheck(_OUTPUT)
 if ok then
  ok, msg = closefile(_OUTPUT)
 end
 writeto(_STDOUT)
 if not ok then
  error("#" .. msg .. ": " .. _outname)
 end
 _outname = nil
end

if flags.o and flags.f and _samefile(flags.o, flags.f) then
 error("#the output file '" .. flags.o .. "' is the input file")
end
if flags.H and flags.f and _samefile(flags.H, flags.f) then
 error("#the header file '" .. flags.H .. "' is the input file")
end
if flags.o and flags.H and not flags.P and _samefile(flags.o, flags.H) then
 error("#the header file '" .. flags.H .. "' is the output file")
end

-- The whole input: the named file, else standard input.
function _readinput ()
 local text, msg = _readwhole(flags.f)
 if not text then
  error("#" .. msg)
 end
 return text
end

-- The input is a global, so that the package (which keeps what it needs of
-- it) takes the only reference (_takeinput).
_input = nil
if flags.f then
 _input = _readinput()
end

if not flags.n then
 if flags.f then
  -- the file name without its folder, up to its first dot
  local _, _, n = strfind(flags.f, "([^/]*)$")
  _, _, n = strfind(n, "^([^%.]*)")
  flags.n = n
 else
  error("#no package name nor input file provided")
 end
end

if not flags.f then
 _input = _readinput()
end

-- The binding's walks run while the package is parsed (stream.lua), so an
-- output written to a temporary file is opened first, which then stands
-- beside the target while the run works; an error opening it waits for
-- the parse's. The structure dump needs the whole tree; a parse-only run
-- drops each construct unwalked.
local written = {n = 0}
local early, openfailed
if flags.o and not flags.p and not flags.P then
 early, openfailed = _tryoutput(flags.o, 1)
 if early then
  tinsert(written, early)
 end
end
function _takeinput ()
 local text = _input
 _input = nil
 return text
end

if flags.P then
 _package = Package(flags.n, _takeinput())
else
 _package = Package(flags.n, _takeinput(), _Stream(not flags.p))
end
-- errors from here on belong to no construct being parsed
_curr_code = nil

if not flags.p then
 if openfailed then
  error(openfailed)
 end
 if flags.o and not early then
  tinsert(written, _openoutput(flags.o))
 end
 if flags.P then
  _package:print()
 else
  _package:decltag()
  _package:preamble()
  _package:supcode()
  _package:register()
  _package:unregister()
 end
 if flags.o then
  _closeoutput()
 end
 if not flags.P and flags.H then
  tinsert(written, _openoutput(flags.H))
  _package:header()
  _closeoutput()
 end
 local ok, msg = _flushcheck(_STDOUT)
 if not ok then
  error("#" .. msg .. ": standard output")
 end
 local i = 1
 while i <= written.n do
  ok, msg = _commitoutput(written[i])
  if not ok then
   error("#" .. msg)
  end
  i = i + 1
 end
end

_runsucceeded()
