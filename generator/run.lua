-- The run: read the input named by the command line, parse it, and write
-- the binding, the structure dump or nothing, then the header file.

if flags.f then
 local h, msg = readfrom(flags.f)
 if not h then
  error("#" .. msg)
 end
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

_package = Package(flags.n)

if flags.f then
 readfrom()
end

if not flags.p then
 if flags.o then
  local h, msg = writeto(flags.o)
  if not h then
   error("#" .. msg)
  end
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
  writeto()
 end
 if not flags.P and flags.H then
  local h, msg = writeto(flags.H)
  if not h then
   error("#" .. msg)
  end
  _package:header()
  writeto()
 end
end
