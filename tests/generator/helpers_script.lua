-- Run in the tool's start-up in place of the generator scripts: the host's
-- helpers give what their models give (the file the command line names).
dofile(flags.f)

function expect (what, got, want)
 if got ~= want then
  error(what .. ": got " .. tostring(got) .. ", want " .. tostring(want))
 end
end

-- A number from 1 to n, from a fixed sequence (the tool's interpreter has
-- no math library: a multiplicative congruential generator, whose
-- products stay exact in a double).
_seed = 15
function pick (n)
 local whole = function (x) return tonumber(format("%d", x)) end
 local x = _seed * 16807
 x = x - whole(x / 2147483647) * 2147483647
 _seed = x
 return x - whole(x / n) * n + 1
end

-- Adds to texts count texts of 1 to most pieces (randomtext).
function randomtexts (texts, pieces, count, most)
 while count > 0 do
  tinsert(texts, randomtext(pieces, most, pick))
  count = count - 1
 end
end

-- Every step position of texts made of the bytes that the scan tells
-- apart (white space, word characters, the run's marks, others, bytes
-- past 127, control characters and NUL) and of words of a table like the
-- parse's: first words with their parts of a key, one a prefix of
-- another, and second words.
do
 local words = {
  [101] = {{"enum", 256, {{"class", 512}, {"struct", 1024}; n = 2}}; n = 1},
  [116] = {{"typedef", 256, {{"enum", 512}; n = 1}}; n = 1},
  [97] = {{"ab", 256, {{"c", 1024}; n = 1}}, {"abc", 512}; n = 2},
  [99] = {{"class", 256}; n = 1},
 }
 local alphabet = {" ", "\t", "\n", "\r", "\v", "\f", "a", "Z", "_", "9", "@", "*", "&", "~",
  "(", ";", "{", "#", "$", "-", ".", "\128", "\233", "\255", "\1", "\0", "\127",
  "enum", "class", "struct", "typedef", "ab", "c", "  "}
 local texts = {"", " ", "int", "  enum  class E {A};", "typedef\tstruct {} S;", "a@b c", "\0 x",
  "unsigned long* f (int a);", "~A ();", "x ", "x", " \n", "namespaces  abcdefghijklm_9 x",
  "abcdefghijklmnop\031q", "abcdefgh\255\128ijklmnopq\127", "        \n\t\v\f\r\0",
  "0123456789abcdef\030", "\200\201\202\203\204\205\206\207\031", "ab c", "abc c", "ab\tcx",
  "enum classy", "enumclass", "typedef  enum{", "enum"}
 randomtexts(texts, alphabet, 3000, 30)
 local i = 1
 while texts[i] do
  local s = texts[i]
  local pos = 1
  while pos <= strlen(s) + 1 do
   local got, want = {n = 8}, {n = 7}
   got[1], got[2], got[3], got[4], got[5], got[6], got[7], got[8] = _parsescan(s, pos, words)
   want[1], want[2], want[3], want[4], want[5], want[6], want[7] = parsescan_model(s, pos, words)
   local k = 1
   while k <= 8 do
    expect("_parsescan result " .. k .. " at " .. pos .. " of text " .. i, got[k], want[k])
    k = k + 1
   end
   local _, _, _, _, _, _, key = _parsescan(s, pos)
   expect("_parsescan's key without words at " .. pos .. " of text " .. i, key, want[2])
   expect("_findcontrol at " .. pos .. " of text " .. i, _findcontrol(s, pos), findcontrol_model(s, pos))
   pos = pos + 1
  end
  expect("_findcontrol from the start of text " .. i, _findcontrol(s), findcontrol_model(s))
  i = i + 1
 end
 -- a position outside the text, or words that are no table, are refused
 local quiet = function () end
 expect("position 0", call(_parsescan, {"ab", 0}, "x", quiet), nil)
 expect("position past the end", call(_parsescan, {"ab", 4}, "x", quiet), nil)
 expect("no position", call(_parsescan, {"ab"}, "x", quiet), nil)
 expect("words that are no table", call(_parsescan, {"ab", 1, "ab"}, "x", quiet), nil)
 expect("a control search past the end", call(_findcontrol, {"ab", 4}, "x", quiet), nil)
end

-- sections: each open one keeps its own text, also when it takes the
-- descriptor (and so the buffer) of one closed before it
do
 local piece = function (c, n)
  local s = c
  while strlen(s) < n do
   s = s .. s
  end
  return strsub(s, 1, n)
 end
 local fill = function (h, c)
  local i = 1
  while i <= 40 do
   write(h, %piece(c, 997 * i))
   i = i + 1
  end
  return %piece(c, 997 * 820)
 end
 local read_back = function (h)
  local whole = _section()
  expect("copy of a section", _copysection(h, whole), 1)
  seek(whole, "set")
  local text = read(whole, "*a")
  closefile(whole)
  return text
 end
 local a, b = _section(), _section()
 local ta = fill(a, "a")
 local tb = fill(b, "b")
 closefile(a)
 local c = _section()
 local tc = fill(c, "c")
 write(b, "tail")
 expect("a section beside one made after a close", read_back(b) == tb .. "tail", 1)
 expect("a section on the descriptor of a closed one", read_back(c) == tc, 1)
 expect("the text of the closed one", strlen(ta), 997 * 820)
 closefile(b)
 closefile(c)
end

-- the pointer types of the preprocessing: texts of their words, white
-- space, stars and the characters around them
do
 local texts = {
  "\nvoid* a", "void* a", "(void*void*)", "(void*void*void*)", "x void \t\n *p", "_void*", "9void*",
  "\nvoid", "\nvoid  ", "\nvoid x*", "*void**", "voidvoid*", " void* void *", "\000void*",
  "(char*char*)", "\nchar", "unsigned char\011*", "", "v", " void", " voi", " void*",
 }
 local pieces = {"void", "char", "vo", "id", " ", "\n", "*", "**", "x", "_", "(", "9", "\233", "\0"}
 randomtexts(texts, pieces, 3000, 10)
 local i = 1
 while texts[i] do
  local s = texts[i]
  expect("_retype void in text " .. i, _retype(s, "void", "_userdata "), retype_model(s, "void", "_userdata "))
  expect("_retype char in text " .. i, _retype(s, "char", "_cstring "), retype_model(s, "char", "_cstring "))
  i = i + 1
 end
 expect("an empty word", call(_retype, {"a", "", "b"}, "x", function () end), nil)
end

write("gribo helpers: ok\n")
-- the run ends as the generator's does, so the tool exits with status 0
_runsucceeded()
