-- I/O and system library: round trips through temporary files.

local name = tmpname()
check(type(name) == "string" and strlen(name) > 0, "tmpname gives a name")

-- writeto / write / readfrom / read formats
eq(tag(writeto(name)), tag(_STDOUT), "writeto returns a handle")
check(_OUTPUT ~= _STDOUT, "writeto sets _OUTPUT")
eq(tag(write("line one\n", 42, " ", 1.5, "\n")), 0, "write returns the token")
write("\n", "  word1   word2\n", "3.25 0x10 junk\n", "a\0b\n", "no newline")
eq(writeto(), _STDOUT, "writeto() restores stdout")
eq(_OUTPUT, _STDOUT, "_OUTPUT is stdout again")

local h = readfrom(name)
eq(_INPUT, h, "readfrom sets _INPUT")
eq(readfrom(h), h, "readfrom of a handle gives the same handle")
same(pack(read()), pack("line one"), "read() reads a line")
same(pack(read("*l")), pack("42 1.5"), "*l reads a line")
same(pack(read("*line")), pack(""), "an empty line; only the second letter counts")
same(pack(read("*w", "*w")), pack("word1", "word2"), "*w reads words")
same(pack(read("*n", "*n")), pack(3.25, 16), "*n reads numbers")
same(pack(read("*n", "*l")), pack(), "a failing format stops the read")
same(pack(read("*l")), pack("junk"), "the rest after the failed number")
same(pack(read("*l")), pack("a\0b"), "a line with a zero byte is kept whole")
same(pack(read(2, 0, 100)), pack("no", "", " newline"), "counted reads")
same(pack(read("*l")), pack(), "*l at end of file fails")
same(pack(read(1)), pack(), "a count at end of file fails")
same(pack(read(0)), pack(""), "a zero count succeeds at end of file")
same(pack(read(0/0)), pack(""), "a NaN count reads nothing")
same(pack(read("*a")), pack(""), "*a at end of file gives an empty string")
same(pack(read("*w")), pack(), "*w at end of file fails")
eq(tag(readfrom()), tag(_STDIN), "readfrom() restores stdin")
eq(_INPUT, _STDIN, "_INPUT is stdin again")
eq(tag(h), 7, "readfrom() closed the file")

-- openfile, seek, closefile, explicit handles
local f = openfile(name, "r")
eq(read(f, "*l"), "line one", "read from a handle")
eq(seek(f), 9, "seek() gives the position")
eq(seek(f, "set", 5), 5, "seek set")
eq(read(f, 3), "one", "read after seek")
eq(seek(f, "cur", -3), 5, "seek cur backwards")
local size = seek(f, "end")
eq(size, 62, "seek end gives the size")
seek(f, "set")
local all = read(f, "*a")
eq(strlen(all), size, "*a reads the whole file")
same(pack(seek(f, "set", -5)), pack(nil, "Invalid argument", 22), "seek failure triple")
eq(tag(closefile(f)), 0, "closefile returns the token")
eq(tag(closefile(_STDOUT)), 0, "closefile of stdout does nothing")

-- appendto
appendto(name)
write("\nappended")
writeto()
readfrom(name)
local text = read("*a")
readfrom()
eq(strsub(text, -9), "\nappended", "appendto appends")
eq(strsub(text, 1, 8), "line one", "appendto keeps the contents")

-- write to a given handle; a number is written with %.16g
ZERO = 0
local w = openfile(name, "w")
write(w, 0.1, " ", 1e100, " ", -ZERO)
closefile(w)
readfrom(name)
eq(read("*a"), "0.1 1e+100 -0", "numbers are written as text")
readfrom()

-- the pieces of one write keep their order across short and long ones, and
-- a refused piece comes after the pieces before it are written
local long = strrep("y", 2000)
w = openfile(name, "w")
write(w, "a", 1, long, "b", strrep("z", 300), strrep("w", 300), "c")
raises(write, {w, "d", 2, {}, "e"}, "bad argument #4 to `write' (string expected, got table)", "a refused piece")
closefile(w)
readfrom(name)
eq(read("*a"), "a1" .. long .. "b" .. strrep("z", 300) .. strrep("w", 300) .. "cd2", "pieces in order")
readfrom()

-- pieces that fill the gathering room exactly, before more pieces
w = openfile(name, "w")
write(w, strrep("p", 511), "q", "r", strrep("s", 512), "t")
closefile(w)
readfrom(name)
eq(read("*a"), strrep("p", 511) .. "qr" .. strrep("s", 512) .. "t", "pieces that fill the room")
readfrom()

-- *w stops before the blank that follows the word
w = openfile(name, "w")
write(w, "hello world\nnext")
closefile(w)
readfrom(name)
same(pack(read("*w", "*l", "*w")), pack("hello", " world", "next"), "*w then *l keeps the blank")
readfrom()

-- closed handles and misuse
local c = openfile(name, "r")
closefile(c)
local closed = {
  {read, {c}}, {write, {c, "x"}}, {closefile, {c}}, {seek, {c}}, {flush, {c}},
  {readfrom, {c}}, {writeto, {c}},
}
for i = 1, getn(closed) do
  raises(closed[i][1], closed[i][2], "cannot access a closed file", "closed handle " .. i)
end
local r = openfile(name, "r")
same(pack(write(r, "x")), pack(nil, "Bad file descriptor", 9), "write to a file opened for reading")
same(pack(write(r, "x", 1, "z")), pack(nil, "Bad file descriptor", 9), "a write of gathered pieces, likewise")
closefile(r)
local misuse = {
  {closefile, {1}, "bad argument #1 to `closefile' (invalid file handle)"},
  {seek, {{}}, "bad argument #1 to `seek' (invalid file handle)"},
  {seek, {_STDIN, "middle"}, "bad argument #2 to `seek' (invalid mode)"},
  {flush, {"x"}, "bad argument #1 to `flush' (invalid file handle)"},
  {read, {"*x"}, "bad argument #1 to `read' (invalid format)"},
  {read, {"l"}, "read patterns are deprecated"},
  {read, {{}}, "bad argument #1 to `read' (string expected, got table)"},
  {write, {{}}, "bad argument #1 to `write' (string expected, got table)"},
  {write, {_STDOUT, {}}, "bad argument #2 to `write' (string expected, got table)"},
  {openfile, {name}, "bad argument #2 to `openfile' (string expected, got no value)"},
  {appendto, {}, "bad argument #1 to `appendto' (string expected, got no value)"},
  {date, {""}, "invalid `date' format"},
  {setlocale, {"C", "everything"}, "bad argument #2 to `setlocale' (invalid option)"},
  {setlocale, {nil; n = 1}, "bad argument #1 to `setlocale' (string expected, got nil)"},
  {exit, {"x"}, "bad argument #1 to `exit' (number expected, got string)"},
}
for i = 1, getn(misuse) do
  raises(misuse[i][1], misuse[i][2], misuse[i][3], misuse[i][3])
end
local saved = _INPUT
_INPUT = 1
raises(read, {}, "global variable `_INPUT' is not a file handle", "_INPUT not a handle")
_INPUT = saved
saved = _OUTPUT
_OUTPUT = {}
raises(write, {"x"}, "global variable `_OUTPUT' is not a file handle", "_OUTPUT not a handle")
local fake = settag({}, tag(_STDOUT))
_OUTPUT = fake
raises(write, {"x"}, "global variable `_OUTPUT' is not a file handle", "a table with the handles' tag")
_OUTPUT = c
raises(write, {"x"}, "cannot access a closed file", "a closed current output")
_OUTPUT = nil
raises(write, {"x"}, "global variable `_OUTPUT' is not a file handle", "no current output")
_OUTPUT = saved
raises(write, {fake, "x"}, "bad argument #1 to `write' (string expected, got table)", "a table is no stream")

-- failures return nil, the system's message and errno
local missing = name .. ".missing"
local failures = {
  {readfrom, {missing}, pack(nil, "No such file or directory", 2)},
  {openfile, {missing, "r"}, pack(nil, "No such file or directory", 2)},
  {openfile, {name, "q"}, pack(nil, "Invalid argument", 22)},
  {remove, {missing}, pack(nil, "No such file or directory", 2)},
  {rename, {missing, name}, pack(nil, "No such file or directory", 2)},
  {writeto, {"/nonexistent-dir/x"}, pack(nil, "No such file or directory", 2)},
  {readfrom, {"|ls"}, pack(nil, "Function not implemented", 38)},
}
for i = 1, getn(failures) do
  same(pack(call(failures[i][1], failures[i][2])), failures[i][3], "failure " .. i)
end
eq(_INPUT, _STDIN, "a failed readfrom keeps _INPUT")

-- rename, remove
local other = name .. ".renamed"
eq(tag(rename(name, other)), 0, "rename returns the token")
eq(readfrom(name), nil, "the old name is gone")
eq(tag(remove(other)), 0, "remove returns the token")
eq(openfile(other, "r"), nil, "the file is removed")

-- large files whole and by lines
local lines = 20000
writeto(name)
for i = 1, lines do write(format("line %05d %s\n", i, strrep("x", mod(i, 50)))) end
writeto()
readfrom(name)
local whole = read("*a")
readfrom()
local count = 0
readfrom(name)
local ln = read()
while ln do
  count = count + 1
  if count == 12345 then eq(strsub(ln, 1, 10), "line 12345", "line content") end
  ln = read()
end
readfrom()
eq(count, lines, "reading by lines")
local _, nl = gsub(whole, "\n", "")
eq(nl, lines, "reading whole")
local lf = openfile(name, "r")
local chunks = 0
while read(lf, 4096) do chunks = chunks + 1 end
closefile(lf)
eq(chunks, ceil(strlen(whole) / 4096), "reading in blocks")
remove(name)

-- system functions
eq(getenv("HOME_DOES_NOT_EXIST_42"), nil, "getenv of an unset variable")
eq(type(getenv("PATH")), "string", "getenv of PATH")
eq(execute("exit 3"), 768, "execute gives the wait status")
eq(execute("true"), 0, "execute of a successful command")
check(type(clock()) == "number" and clock() >= 0, "clock")
check(strfind(date(), "^%a%a%a %a%a%a [ %d]%d %d%d:%d%d:%d%d %d%d%d%d$"), "date default %c")
eq(date("*t"), "*t", "date has no *t form")
eq(strlen(date("%Y-%m-%d")), 10, "date with a format")
eq(setlocale("C"), "C", "setlocale C")
eq(setlocale("xx_YY"), nil, "setlocale refused")
eq(setlocale("C", "numeric"), "C", "setlocale with a category")
eq(tag(flush()), 0, "flush all")
eq(tag(flush(_STDOUT)), 0, "flush a handle")
