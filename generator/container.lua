-- Containers (package, module, class): features in order, typedef scopes,
-- overload numbers, and the parse loop.

classContainer = _class(classFeature, {})

function _Container (t)
 t._base = classContainer
 settag(t, gribo_tag)
 t.n = 0
 t.typedefs = {n = 0}
 t.typedefnames = {}
 t.lnames = {}
 return t
end

function push (t)
 classContainer.curr = t
end

function pop ()
 classContainer.curr = classContainer.curr.parent
end

function append (t)
 return classContainer.append(classContainer.curr, t)
end

-- Type names resolved so far, by container: the modifiers, final types,
-- typedef tests and basic kinds (isbasic) of each name. A new typedef or a
-- container getting its parent can change any answer, so both empty it.
_typecache = {}

function _typecacheof (c)
 local cache = _typecache[c]
 if not cache then
  cache = {mods = {}, types = {}, known = {}, kinds = {}}
  _typecache[c] = cache
 end
 return cache
end

-- With no current container (after the tag walk) no typedef is visible.
function findtypedef (t)
 local c = classContainer.curr
 if not c then
  return "", t
 end
 local cache = _typecache[c] or _typecacheof(c)
 local ft = cache.types[t]
 if ft then
  return cache.mods[t], ft
 end
 local m
 m, ft = classContainer.findtypedef(c, t)
 if ft then
  cache.mods[t] = m
  cache.types[t] = ft
 end
 return m, ft
end

function istypedef (t)
 local c = classContainer.curr
 if not c then
  return nil
 end
 local cache = _typecache[c] or _typecacheof(c)
 local known = cache.known[t]
 if not known then
  known = classContainer.istypedef(c, t) or 0
  if t then
   cache.known[t] = known
  end
 end
 if known == 1 then
  return 1
 end
 return nil
end

-- Whether class is classContainer or derives from it (1, else 0), kept by
-- class: a container is known by its class, read without a call.
_containerclasses = {}

function _iscontainerclass (class)
 local c = class
 while c and c ~= classContainer do
  c = rawget(c, "_base")
 end
 local v = 0
 if c then
  v = 1
 end
 _containerclasses[class] = v
 return v
end

-- Adds t (a feature, or a bare record) to the container; a container
-- getting its parent can change any answer of the type cache.
function classContainer:append (t)
 local n = self.n + 1
 self.n = n
 self[n] = t
 t.parent = self
 local class = t._base
 if class and (%_containerclasses[class] or _iscontainerclass(class)) == 1 then
  _typecache = {}
 end
end

-- Gives a new feature its class and tag, and adds it to the current
-- container as append does (the same steps, with no call: this is every
-- feature's way in).
function _member (t, class)
 if not _classes.flat then
  _flattenclasses()
 end
 t._base = class
 settag(t, gribo_tag)
 local c = classContainer.curr
 local n = c.n + 1
 c.n = n
 c[n] = t
 t.parent = c
 if (%_containerclasses[class] or _iscontainerclass(class)) == 1 then
  _typecache = {}
 end
 return t
end

-- Basic type names that a typedef has taken, in any container, and how
-- many typedefs classes hold: a name outside the first, and every type
-- while the second is 0, is resolved without a lookup.
_basictaken = {}
_classtypedefs = 0

-- Adds the typedef t to the current container; typedefnames indexes the
-- list by name, keeping the first of each name.
function appendtypedef (t)
 local c = classContainer.curr
 local d = c.typedefs
 local n = d.n + 1
 d.n = n
 d[n] = t
 local u = t.utype
 local names = c.typedefnames
 if not names[u] then
  names[u] = t
 end
 if %_basic[u] then
  _basictaken[u] = 1
 end
 if c.type == "class" then
  _classtypedefs = _classtypedefs + 1
 end
 _typecache = {}
end

function classContainer:overload (lname)
 local v = self.lnames[lname]
 if v then
  v = v + 1
 else
  v = 0
 end
 self.lnames[lname] = v
 return format("%02d", v)
end

-- The first typedef of the name, here or in an enclosing container. No
-- class overrides the typedef lookups, so they call one another directly
-- rather than through the inherited lookup.
function classContainer:_typedef (t)
 local c = self
 while c do
  local hit = c.typedefnames[t]
  if hit then
   return hit, c
  end
  c = rawget(c, "parent")
 end
 return nil
end

-- Typedefs being resolved, to stop at a cycle.
_typedef_busy = {}

-- Modifiers (innermost first) and final type of a type name.
function classContainer:findtypedef (t)
 local d, c = classContainer._typedef(self, t)
 if not d then
  return "", t
 end
 local m, ft
 if d.type == t then
  -- typedef struct X X: the name stands for itself, or for an outer typedef
  local p = rawget(c, "parent")
  if p then
   m, ft = classContainer.findtypedef(p, t)
  else
   m, ft = "", t
  end
 else
  if _typedef_busy[d] then
   error("#typedef cycle: type '" .. t .. "' refers to itself")
  end
  _typedef_busy[d] = 1
  m, ft = findtypedef(d.type)
  _typedef_busy[d] = nil
 end
 return m .. " " .. d.mod, ft
end

function classContainer:istypedef (t)
 if classContainer._typedef(self, t) then
  return 1
 end
 return nil
end

-- Calls the operation op of every feature in order, with the arguments a, b:
-- its class's (a feature holds no operation of its own; a bare record
-- without a class does), unless that is the root's empty one.
function classContainer:each (op, a, b)
 local empty = _emptyops[op]
 local i = 1
 while i <= self.n do
  local f = self[i]
  local class = f._base or f
  local fn = class[op]
  if fn ~= empty then
   fn(f, a, b)
  end
  i = i + 1
 end
end

function classContainer:decltag ()
 push(self)
 classContainer.each(self, "decltag")
 pop()
end

function classContainer:supcode ()
 push(self)
 classContainer.each(self, "supcode")
 pop()
end

-- Prints every member one level deeper.
function classContainer:printmembers (ident)
 self:each("print", ident .. " ", ",")
end

-- The forms of the parse loop, tried in this order at the start of the
-- remaining text. Each form lists its patterns (alternatives tried in turn),
-- each with the call that hands the captures to the constructor (or the
-- name of the constructor that takes them as they are), and ahead when
-- the pattern's text up to some character is all white space, letters,
-- digits and _@*&~: the character that must come after that run (the run
-- at the step's start, _parsescan) for the pattern to match, so that it
-- is tried only there; within when the pattern's text up to the end of
-- the word _PARSE_WITHIN is all such characters, so that it is tried only
-- where that word starts in the run; a form takes part once its
-- constructor (ctor) is defined. A form's name is how comments refer to
-- it; "code block" and "verbatim line" leave _curr_code alone (nocode).
_parse_forms = {
 {{"^%s*module%s%s*([_%w][_%w]*)%s*(%b{})%s*",
   "Module"};
  ctor = "Module", name = "module"},
 -- a C++ namespace
 {{"^%s*namespace%s%s*([_%w][_%w:]*)%s*(%b{})%s*;?%s*",
   "Namespace"};
  ctor = "Namespace", name = "namespace"},
 {{"^%s*#define%s%s*(%S*)[^\n]*\n%s*",
   "Define"};
  ctor = "Define", name = "define"},
 -- an enumeration: a scoped one (enum class, enum struct) keeps its
 -- constants under its name; the head never runs over a declaration, such
 -- as a function of an enumeration type followed by a later body
 {{"^%s*enum%s%s*class%s%s*([_%w][_@%w]*)[^{;]*(%b{})%s*;?%s*",
   function (n, b) _scopedenum(n, b) end},
  {"^%s*enum%s%s*struct%s%s*([_%w][_@%w]*)[^{;]*(%b{})%s*;?%s*",
   function (n, b) _scopedenum(n, b) end},
  {"^%s*enum%s*([_%w]*)[^{;]*(%b{})%s*;?%s*",
   function (n, b) Enumerate(b) if n ~= "" then _enumtype(n) end end};
  ctor = "Enumerate", name = "enumeration"},
 {{"^%s*typedef%s%s*enum[^{;]*(%b{})%s*([%w_][^%s]*)%s*;%s*",
   function (b, n) Enumerate(b) Typedef("int " .. n) end};
  ctor = "Enumerate", name = "enumeration typedef"},
 -- The forms from "operator" to "array" belong to features of their own
 -- files; each joins the loop when the file defining its constructor is
 -- loaded.
 {{"^%s*([_%w][_%w%s%*&]*operator)%s*([^%s][^%s]*)%s*(%b())%s*(c?o?n?s?t?)%s*;%s*",
   "Operator"; within = 1};
  ctor = "Operator", name = "operator"},
 -- a function declaration
 {{"^%s*([~_%w][_@%w%s%*&]*[_%w])%s*(%b())%s*(c?o?n?s?t?)%s*=?%s*0?%s*;%s*",
   "Function"; ahead = "("},
  {"^%s*([_%w])%s*(%b())%s*(c?o?n?s?t?)%s*;%s*",
   "Function"; ahead = "("};
  ctor = "Function", name = "function"},
 -- a function with a body (the body is dropped)
 {{"^%s*([~_%w][_@%w%s%*&]*[_%w])%s*(%b())%s*(c?o?n?s?t?)%s*%b{}%s*",
   "Function"; ahead = "("},
  {"^%s*([_%w])%s*(%b())%s*(c?o?n?s?t?)%s*%b{}%s*",
   "Function"; ahead = "("};
  ctor = "Function", name = "function with body"},
 -- a class or struct; a forward declaration binds nothing, and a base
 -- clause never runs over another construct
 {{"^%s*class%s%s*[_%w][_%w]*%s*;%s*", function () end},
  {"^%s*struct%s%s*[_%w][_%w]*%s*;%s*", function () end},
  {"^%s*class%s*([_%w][_%w]*)%s*([^;{}]-)%s*(%b{})%s*;%s*",
   function (n, p, b) n, p = _classhead(n, p) Class(n, _classbase(p), b) end},
  {"^%s*struct%s*([_%w][_%w]*)%s*([^;{}]-)%s*(%b{})%s*;%s*",
   function (n, p, b) n, p = _classhead(n, p) Class(n, _classbase(p), b) end},
  {"^%s*typedef%s%s*struct%s%s*[_%w]*%s*(%b{})%s*([_%w][_%w]*)%s*;%s*",
   function (b, n) Class(n, "", b) end};
  ctor = "Class", name = "class"},
 -- the text up to the first ";" without the white space around it (a
 -- greedy run that ends at a character that is none, or no text at all)
 {{"^%s*typedef%s%s*([^;]*[^;%s])%s*;%s*",
   "Typedef"},
  {"^%s*typedef%s%s*(%s*);%s*",
   "Typedef"};
  ctor = "Typedef", name = "typedef"},
 {{"^%s*([_%w][_@%s%w%d%*&]*[_%w%d])%s*;%s*",
   "Variable"; ahead = ";"};
  ctor = "Variable", name = "variable"},
 {{"^%s*([_%w][][_@%s%w%d%*&]*[]_%w%d])%s*;%s*",
   "Array"};
  ctor = "Array", name = "array"},
 {{"^%s*(%b\001\002)",
   function (s) Code(strsub(s, 2, -2)) end};
  ctor = "Code", name = "code block", nocode = 1},
 {{"^%s*%$([^\n]*\n)",
   "Verbatim"};
  ctor = "Verbatim", name = "verbatim line", nocode = 1},
}

-- A scoped enumeration n (name@lname) with body b.
function _scopedenum (n, b)
 local w = split(n, "@")
 Enumerate(b, w[1], w[2] or w[1])
 _enumtype(w[1], 1)
end

-- The type name of an enumeration is a number, written under its own name,
-- since in C++ no int converts to it. Out of its class (whose enumerations
-- are C++ only, as their constants are), generated code writes one of a
-- class by its C++ name, known to the package as a number too.
function _enumtype (name, scoped)
 local d = _inttypedef(name)
 d.scoped = scoped
 local curr = classContainer.curr
 if curr.type ~= "class" then
  return
 end
 d.cname = curr:scopedname() .. "::" .. name
 local root = curr
 while rawget(root, "parent") do
  root = root.parent
 end
 classContainer.curr = root
 _inttypedef(d.cname).scoped = scoped
 classContainer.curr = curr
end

-- Whether type t names a scoped enumeration (its integer type is the
-- enumeration's underlying one).
function isscopedenum (t)
 local c = classContainer.curr
 local d = c and classContainer._typedef(c, t)
 return d and d.scoped
end

-- The name and the rest of a class head "class n p": words between the
-- keyword and the name are macros (class EXPORT Name : public Base), and a
-- final "final" is no name.
function _classhead (n, p)
 local _, e, words = strfind(p, "^([_%w][_%w%s]*)")
 if words and (e == strlen(p) or strfind(p, "^%s*:", e + 1)) then
  local w = split(words, "%s+")
  if w[w.n] == "final" then
   w.n = w.n - 1
  end
  if w.n > 0 then
   n = w[w.n]
  end
  p = strsub(p, e + 1)
 end
 return n, p
end

-- The base named in a class head: the identifier at its very end, if any.
function _classbase (p)
 if p == "" then
  return ""
 end
 local _, _, b = strfind(p, ".-([_%w][_%w]*)$")
 return b or ""
end

-- Deepest nesting of modules and classes parsed; deeper bodies would run
-- the interpreter out of stack.
_PARSE_DEPTH = 32
_parse_depth = 0

-- What the parse keeps of the text it is in, a record per level of
-- nesting (the level's _parse_state), reused from text to text, so that
-- the parse and its step need few locals (each counts once per level):
--   text, base, pos: the text, the offset before its first character in
--     the package text, and where the construct being parsed starts in it,
--     for the locations of messages;
--   ctl: the position of its next character that has no place in a
--     declaration (a control character, NUL included, other than white
--     space, or DEL: the host's _findcontrol), or 0: constructs ending
--     before it need no check;
--   within, stars, amps: the next places of _PARSE_WITHIN, "*" and "&"
--     (_parse_place), -1 before the first search;
--   seen: the container's digest set (classContainer:seen), 0 until the
--     level meets a construct.
-- No field is ever nil, so that none leaves the record's table.
_parse_states = {}
_parse_state = nil

-- Makes st the record of the text s, whose first character follows the
-- offset base in the package text.
function _parse_enter (st, s, base)
 st.text = s
 st.base = base
 st.pos = 1
 st.ctl = _findcontrol(s) or 0
 st.within = -1
 st.stars = -1
 st.amps = -1
 st.seen = 0
end

-- The offset before a body s that the construct being parsed holds.
function _bodybase (s)
 local st = _parse_state
 local b = strfind(st.text, s, st.pos, 1)
 if not b then
  return st.base
 end
 return st.base + b - 1
end

-- Parses s with this container current. The remaining text is the part of
-- s from pos on, so no construct copies what follows it.
function classContainer:parse (s)
 if _parse_depth > _PARSE_DEPTH then
  error("#modules and classes nested more than " .. _PARSE_DEPTH .. " deep")
 end
 local outer = _parse_alts
 if not outer then
  _parse_alts = _parse_alternatives()
 end
 local base = 0
 if _parse_state then
  base = _bodybase(s)
 end
 _parse_depth = _parse_depth + 1
 _parse_state = _parse_states[_parse_depth]
 if not _parse_state then
  _parse_state = {}
  _parse_states[_parse_depth] = _parse_state
 end
 _parse_enter(_parse_state, s, base)
 -- the container holds its kind itself: the parent tests of its members
 -- (inclass, inmodule) read it, and would otherwise look it up in the class
 self.type = self.type
 -- the step of the container's class (a bare record has its own)
 local step = self._base and self._base.doparse or self.doparse
 local pos = 1
 local len = strlen(s)
 while pos <= len do
  pos = step(self, s, pos)
 end
 _parse_alts = outer
 _parse_depth = _parse_depth - 1
 _parse_state = _parse_states[_parse_depth]
end

-- The patterns of the forms taking part, in order, each with its call and
-- the form's nocode mark. The outermost parse takes the list once; the
-- bodies of modules and classes use it too. Each pattern also gets what
-- its match can start with (_parse_start), and the list a cache of the
-- patterns that can match at each kind of start (_parse_candidates).
function _parse_alternatives ()
 local g = globals()
 local alts = {}
 local i = 1
 while _parse_forms[i] do
  local form = _parse_forms[i]
  if rawget(g, form.ctor) then
   local j = 1
   while form[j] do
    local p = form[j][1]
    local call = form[j][2]
    if type(call) == "string" then
     call = rawget(g, call)
    end
    local first, word, word2 = _parse_start(p)
    local ahead = form[j].ahead
    if ahead then
     ahead = strbyte(ahead)
    end
    tinsert(alts, {p, call; nocode = form.nocode, ctor = form.ctor, first = first, word = word,
     word2 = word2, ahead = ahead, within = form[j].within})
    j = j + 1
   end
  end
  i = i + 1
 end
 alts.words = _parse_words(alts)
 alts.bykey = {}
 return alts
end

-- The word of letters, digits and _ written out at k of the pattern p,
-- each character required (no quantifier that allows it to be absent),
-- and the place in p after it.
function _parse_literal (p, k)
 local word = ""
 while strfind(strsub(p, k, k), "^[_%w]") and not strfind(strsub(p, k + 1, k + 1), "^[%*%?%-]") do
  word = word .. strsub(p, k, k)
  k = k + 1
 end
 return word, k
end

-- What a match of the pattern p can start with, after its leading white
-- space: the codes of the characters its first item can match (a table
-- code -> 1), the word that begins the pattern, if any, and the word that
-- the pattern requires after that word and white space, if any ("enum"
-- and "class" in "^%s*enum%s%s*class"). nil when the start is not known:
-- p does not begin with "^%s*", its first item is optional, can be white
-- space, or is any character.
function _parse_start (p)
 local _, e = strfind(p, "^%^%%s%*%(*")
 if not e then
  return nil
 end
 local rest = strsub(p, e + 1)
 local c = strsub(rest, 1, 1)
 local len, item, lit = 1, nil, nil
 if c == "%" then
  local x = strsub(rest, 2, 2)
  if x == "b" then
   len, lit = 4, strsub(rest, 3, 3)
  elseif strfind(x, "^%a") then
   len, item = 2, "%" .. x
  else
   len, lit = 2, x
  end
 elseif c == "[" then
  local _, ce = strfind(rest, "^%[%^?%]?[^]]*%]")
  -- an escape inside the set (%]) is not followed: the start stays unknown
  if not ce or strfind(strsub(rest, 1, ce), "%%%]") then
   return nil
  end
  len, item = ce, strsub(rest, 1, ce)
 elseif c == "" or c == "." or c == "(" or c == ")" or c == "$" or c == "^" then
  return nil
 else
  lit = c
 end
 if strfind(strsub(rest, len + 1, len + 1), "^[%*%?%-]") then
  return nil
 end
 local first = {}
 if lit then
  if lit ~= "" then
   first[strbyte(lit)] = 1
  end
 else
  local chars = _parse_chars()
  local anchored = "^" .. item
  local b = 0
  while b <= 255 do
   if strfind(chars[b], anchored) then
    first[b] = 1
   end
   b = b + 1
  end
 end
 local b = next(first, nil)
 while b do
  if _space[b] then
   return nil
  end
  b = next(first, b)
 end
 if not lit then
  return first
 end
 local word, k = _parse_literal(rest, 1)
 if word == "" then
  return first
 end
 -- the second word: the first word ends at a character that is none of
 -- [_%w] (so the text's word is the first word itself), then comes white
 -- space that is required
 if strfind(strsub(rest, k, k), "^[_%w]") then
  return first, word
 end
 local after
 if strsub(rest, k, k + 4) == "%s%s*" then
  after = k + 5
 elseif strsub(rest, k, k + 2) == "%s+" then
  after = k + 3
 else
  return first, word
 end
 local word2 = _parse_literal(rest, after)
 if word2 == "" then
  word2 = nil
 end
 return first, word, word2
end

-- The characters by code.
function _parse_chars ()
 if not _parse_charlist then
  local chars = {}
  local b = 0
  while b <= 255 do
   chars[b] = strchar(b)
   b = b + 1
  end
  _parse_charlist = chars
 end
 return _parse_charlist
end

-- The entry of the word w in list (a list of words each with the part it
-- adds to a key), made when it is missing; bits.bit is the part the next
-- entry takes.
function _parse_wordentry (list, w, bits)
 local j = 1
 while j <= list.n and list[j][1] ~= w do
  j = j + 1
 end
 if j > list.n then
  tinsert(list, {w, bits.bit})
  bits.bit = bits.bit * 2
 end
 return list[j]
end

-- The words that begin patterns, by the code of their first character,
-- each with the part it adds to a key of the candidates (_parsescan); a
-- word with second words (_parse_start) holds them in its field 3, a list
-- of the same kind whose parts come from the same counter.
function _parse_words (alts)
 local words = {}
 local i = 1
 while alts[i] do
  local w = alts[i].word
  if w then
   local b = strbyte(w)
   if not words[b] then
    words[b] = {n = 0, bit = 256}
   end
   local entry = _parse_wordentry(words[b], w, words[b])
   local w2 = alts[i].word2
   if w2 then
    if not entry[3] then
     entry[3] = {n = 0}
    end
    _parse_wordentry(entry[3], w2, words[b])
   end
  end
  i = i + 1
 end
 return words
end

-- The patterns of alts to try at pos in s: those that can match where the
-- text there starts, after its white space, with the character of code b
-- at at (b is -1 at the end of the text: those whose start is not known)
-- and with the words of the patterns there; then the end of the run at
-- pos and the code of the character after it. The host's scan
-- (_parsescan) reads them, and the key under which the lists are cached:
-- b, and a bit above its eight bits for each pattern word the text
-- begins with (a word is made of letters, digits and _, so the text
-- begins with it exactly when the word of the text does), and for each
-- second word that follows its first word written whole.
function _parse_tried (alts, s, pos)
 local at, b, wend, at2, runend, after, key = _parsescan(s, pos, alts.words)
 return alts.bykey[key] or _parse_candidates(alts, key, b, s, at, wend, at2), runend, after
end

-- The list of _parse_tried for key, made and cached. Its field past gives,
-- for each pattern with ahead, the index after the run of patterns with
-- the same ahead that it starts, where a step goes on when the text does
-- not have that character after the run.
function _parse_candidates (alts, key, b, s, at, wend, at2)
 local list = {}
 local i = 1
 while alts[i] do
  local alt = alts[i]
  local first, word, word2 = alt.first, alt.word, alt.word2
  if not first or (first[b] and (not word or strsub(s, at, at + strlen(word) - 1) == word)
   and (not word2 or (wend == at + strlen(word) - 1 and at2 > 0 and strsub(s, at2, at2 + strlen(word2) - 1) == word2))) then
   tinsert(list, alt)
  end
  i = i + 1
 end
 list.past = {}
 i = getn(list)
 while i >= 1 do
  local ahead = list[i].ahead
  if ahead then
   if list[i + 1] and list[i + 1].ahead == ahead then
    list.past[i] = list.past[i + 1]
   else
    list.past[i] = i + 1
   end
  end
  i = i - 1
 end
 alts.bykey[key] = list
 return list
end

-- Checks the text of a construct, and tells whether the same construct
-- stands earlier in this container: a file included twice (by two others)
-- binds its declarations once. The construct is the text of s from b to
-- e, which starts at at in the package text; ctl: the place of its first
-- character that has no place in a declaration (_findcontrol), if any. Module
-- and class bodies are checked construct by construct as they are parsed.
-- A construct is known by the digest of its trimmed text and where that
-- starts (a digest set, kept outside the interpreter's heap), so that no
-- text is kept: a digest met again is checked against the text there;
-- another text of the same digest is kept whole. A typedef without
-- pointers changes nothing when it comes again (the first of a name is
-- the one found), so it is not kept: the next places of "*" and "&" in
-- the text are kept (_parse_place).
function classContainer:seen (ctor, s, b, e, ctl, at)
 if ctor ~= "Module" and ctor ~= "Class" then
  if ctl then
   error("#invalid character (code " .. strbyte(s, ctl) .. ") in a declaration")
  end
  if ctor == "Typedef" then
   local p = _parse_place("stars", s, "*", b)
   if p == 0 or p > e then
    p = _parse_place("amps", s, "&", b)
    if p == 0 or p > e then
     return nil
    end
   end
  end
 end
 -- the set the container holds, kept by the level too (a namespace's body
 -- is read into the container around it, at a level of its own)
 local set = _parse_state.seen
 if set == 0 then
  set = rawget(self, "_seen")
  if not set then
   set = _digestset()
   self._seen = set
  end
  _parse_state.seen = set
 end
 local start, from, to = _digestmark(set, s, b, e, at)
 if not start then
  return nil
 end
 local key = strsub(s, from, to)
 if strsub(_where_package.package.code, start, start + to - from) == key then
  return 1
 end
 -- (no class has this field: an absent one reads nil)
 local others = self._seenothers
 if not others then
  others = {}
  self._seenothers = others
 elseif others[key] then
  return 1
 end
 others[key] = 1
 return nil
end

-- The word of the forms marked within: they are tried only where it
-- starts in the run of the text's start (_parsescan).
_PARSE_WITHIN = "operator"

-- The place of the plain text p at or after pos in s, the text being
-- parsed, or 0, kept in the field f of its record (_parse_state): a place
-- kept at or after pos still stands, as the steps of a text only go
-- forward, so the searches go over each text once.
function _parse_place (f, s, p, pos)
 local at = _parse_state[f]
 if at < 0 or (at > 0 and at < pos) then
  at = strfind(s, p, pos, 1) or 0
  _parse_state[f] = at
 end
 return at
end

-- Whether _PARSE_WITHIN starts in the run at pos of s that ends at runend.
function _parse_within (s, pos, runend)
 local at = _parse_place("within", s, _PARSE_WITHIN, pos)
 return at ~= 0 and at + strlen(_PARSE_WITHIN) - 1 <= runend
end

-- The code of the construct being parsed, as _curr_code holds it: the
-- text being parsed and where the construct starts and ends in it, so
-- that a step copies nothing; a report takes the text from it.
_curr_span = {n = 3}

-- One step: the first form that matches at pos builds its feature; returns
-- the position after the match. A form with ahead is tried only where
-- that character follows the run at pos, and the run of such forms is
-- skipped at once where it does not.
function classContainer:doparse (s, pos)
 local alts, runend, after = _parse_tried(_parse_alts or _parse_alternatives(), s, pos)
 local i = 1
 _parse_state.pos = pos
 local alt = alts[1]
 local b, e, c1, c2, c3, c4
 while alt do
  if alt.within then
   -- (a text without the word later on needs no call)
   if _parse_state.within ~= 0 and _parse_within(s, pos, runend) then
    b, e, c1, c2, c3, c4 = strfind(s, alt[1], pos)
   end
  elseif alt.ahead then
   if after == alt.ahead then
    b, e, c1, c2, c3, c4 = strfind(s, alt[1], pos)
   else
    i = alts.past[i] - 1
   end
  else
   b, e, c1, c2, c3, c4 = strfind(s, alt[1], pos)
  end
  if b then
   -- b becomes the place of the construct's first control character, if
   -- any (a local of its own would count at every level of nesting)
   b = _parse_state.ctl
   if b ~= 0 and b <= e then
    _parse_state.ctl = _findcontrol(s, e + 1) or 0
   else
    b = nil
   end
   if not alt.nocode then
    _curr_span[1], _curr_span[2], _curr_span[3] = s, pos, e
    _curr_code = _curr_span
    _curr_at = _parse_state.base + pos
    if classContainer.seen(self, alt.ctor, s, pos, e, b, _curr_at) then
     return e + 1
    end
   end
   alt[2](c1, c2, c3, c4)
   return e + 1
  end
  i = i + 1
  alt = alts[i]
 end
 if strfind(s, "%S", pos) then
  _curr_code = strsub(s, pos)
  _curr_at = _parse_state.base + pos
  error("#parse error")
 end
 return strlen(s) + 1
end
