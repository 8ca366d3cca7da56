-- The stand-alone interpreter, run as a child process (LUA names it).

OUT = tmpname()
ERR = tmpname()
IN = tmpname()
SCRIPT = tmpname()

function slurp(name)
  local f = openfile(name, "r")
  local s = read(f, "*a")
  closefile(f)
  return s
end

function spit(name, text)
  local f = openfile(name, "w")
  write(f, text)
  closefile(f)
end

-- Runs the interpreter with the shell words args and the given stdin text;
-- returns the exit status, stdout and stderr.
function run(args, input)
  spit(IN, input or "")
  local status = execute(LUA .. " " .. args .. " <" .. IN .. " >" .. OUT .. " 2>" .. ERR)
  return status / 256, slurp(OUT), slurp(ERR)
end

local usage = "usage: lua [options].  Available options are:\n" ..
  "  -        execute stdin as a file\n" ..
  "  -c       close Lua when exiting\n" ..
  "  -e stat  execute string `stat'\n" ..
  "  -f name  execute file `name' with remaining arguments in table `arg'\n" ..
  "  -i       enter interactive mode with prompt\n" ..
  "  -q       enter interactive mode without prompt\n" ..
  "  -sNUM    set stack size to NUM (must be the first option)\n" ..
  "  -v       print version information\n" ..
  "  a=b      set global `a' to string `b'\n" ..
  "  name     execute file `name'\n"

spit(SCRIPT, "print(arg[0] == SCRIPTNAME, arg[1], arg[2], arg.n)\nexit(tonumber(arg[2]) or 0)\n")
local missing = SCRIPT .. ".missing"

-- {args, stdin, status, stdout, stderr}; a nil field is not compared
local cases = {
  {"-e \"print(1, 'a', nil)\"", nil, 0, "1\ta\tnil\n", ""},
  {"-e \"tostring = function(x) return 'T' end print(1, 2)\"", nil, 0, "T\tT\n", ""},
  {"-e \"write(strchar(65, 0, 66))\"", nil, 0, "A\0B", ""},
  {"-v", nil, 0, nil, ""},
  {"-version", nil, 0, nil, ""},
  {"-x", nil, 1, "", usage},
  {"-e", nil, 1, "", usage},
  {"-f", nil, 1, "", usage},
  {"a=b -e \"print(a)\"", nil, 0, "b\n", ""},
  {"a=b=c -e \"print(a)\"", nil, 0, "b=c\n", ""},
  {"-e \"x = = 1\"", nil, 1, "", nil},
  {"-s0", nil, 1, "", "lua: invalid stack size ('0')\n"},
  {"-e \"\" -s10", nil, 1, "", "lua: stack size (`-s') must be the first option\n"},
  {"-s100 -e \"print(2)\"", nil, 0, "2\n", ""},
  {"-c -e \"print(3)\"", nil, 0, "3\n", ""},
  {"-e \"exit(263)\"", nil, 7, "", ""},
  {"-e \"exit()\" -e \"print(9)\"", nil, 0, "", ""},
  {"-e \"a = getargs() print(a.n, a[1], a[3])\" z=1", nil, 0, "3\t-e\tz=1\n", ""},
  {"SCRIPTNAME=" .. SCRIPT .. " -f " .. SCRIPT .. " p 5", nil, 5, "1\tp\t5\t2\n", ""},
  {"SCRIPTNAME=" .. SCRIPT .. " -f " .. SCRIPT .. " -x", nil, 0, "1\t-x\tnil\t1\n", ""},
  {missing, nil, 1, "", "lua: cannot execute file " .. missing .. ": No such file or directory\n"},
  {"-f " .. missing, nil, 2, "", "lua: cannot execute file " .. missing .. ": No such file or directory\n"},
  {"", "print(5)\n", 0, "5\n", ""},
  {"-", "print(6)\n", 0, "6\n", ""},
  {"- -e \"print(7)\"", "error('in stdin')\n", 0, "7\n", nil},
  {"-q", "x = 1\nprint(x)\n", 0, "1\n\n", ""},
  {"-q", "print(1 +\\\n2)\n", 0, "3\n\n", ""},
  {"-i", "print(1)\n", 0, "> 1\n> \n", ""},
  {"_PROMPT=## -i", "y = 1\n", 0, "####\n", ""},
  {"-q -e \"print(8)\"", "error('x')\nprint(4)\n", 0, "4\n\n8\n", nil},
}
for i = 1, getn(cases) do
  local c = cases[i]
  local status, out, err = run(c[1], c[2])
  local label = "lua " .. c[1]
  eq(status, c[3], label .. " status")
  if c[4] then eq(out, c[4], label .. " stdout") end
  if c[5] then eq(err, c[5], label .. " stderr") end
end

local status, out = run("-v")
check(strfind(out, "^Lua 4%.0%.1  Copyright %(C%) 1994%-2000 [^\n]+\n$"), "version line: " .. out)
status, out = run("-vfoo -e \"print(1)\"")
check(strfind(out, "^Lua 4%.0%.1  [^\n]+\n1\n$"), "-vfoo is -v: " .. out)

-- error reports on stderr
local err
status, out, err = run("-e \"error('boom')\"")
eq(err, "error: boom\nstack traceback:\n   1:  function `error' [C]\n" ..
        "   2:  main of string \"error('boom')\" at line 1\n" ..
        "lua: error running argument `error('boom')'\n", "report of an error in -e")
status, out, err = run("-e \"print({})\" -e \"tostring = function() return {} end print(1)\"")
check(strfind(err, "^error: `tostring' must return a string to `print'\n"), "print with a bad tostring: " .. err)
spit(SCRIPT, "print(1)\nlocal x = nil .. 'a'\nprint(2)\n")
status, out, err = run(SCRIPT .. " -e \"print(3)\"")
eq(status, 1, "an error in a file stops the run")
eq(out, "1\n", "nothing runs after the failing file")
check(strfind(err, "^error: attempt to concat a nil value\nstack traceback:\n   1:  main of file `[^']*' at line 2\n$"),
      "report of an error in a file: " .. err)
spit(SCRIPT, "x = \n")
status, out, err = run(SCRIPT)
eq(status, 1, "a syntax error in a file")
check(strfind(err, "^error: <expression> expected;\n  last token read: `<eof>' at line 2 in file `"),
      "syntax error report without a traceback: " .. err)

remove(OUT)
remove(ERR)
remove(IN)
remove(SCRIPT)
