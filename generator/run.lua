-- The run: read the input named by the command line, parse it, and write
-- the binding, the structure dump or nothing, then the header file. Files
-- are written under the names that _outputpath gives and take their places
-- only once everything is written; the run ends by telling the host that
-- it succeeded (any error before leaves the exit status 1).

-- Makes the file named by name the current output; returns the name it is
-- written under.
function _openoutput (name)
 local path, msg = _outputpath(name)
 if not path then
  error("#" .. msg)
 end
 local h, why = writeto(path)
 if not h then
  error("#" .. why .. ": " .. name)
 end
 _outname = name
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

local _input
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

_package = Package(flags.n, _input)
_input = nil
-- errors from here on belong to no construct being parsed
_curr_code = nil

if not flags.p then
 local written = {n = 0}
 if flags.o then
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
