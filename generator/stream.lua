-- Streaming the walks. Each construct of the package goes through its
-- walks as soon as it is parsed (tag declarations, preamble, support code,
-- registration, unregistration) and is then dropped, so that memory holds
-- one construct's tree, not the package's. The walks that write have each
-- a section (a temporary file of the host's, _section); the package's
-- frame puts the binding together at the end (package.lua): the head,
-- with the user types the tag walks met, then each section in its place,
-- which gives the text that five walks over the whole tree would write.
--
-- A walk's error is kept until the parse has ended, since it would have
-- come after every parse error; a walk that failed is not run for later
-- constructs, the walks before it still are (their errors come first),
-- and the frame raises each kept error where the old walk would have
-- stopped, after the text written before it.

-- The walks in order: the operation, whether the package is the current
-- container while it runs (else none is), the section it writes to, and
-- the output rule's state at the section's start (what the frame before it
-- leaves; the frame checks it). The close function's walk is watched, so
-- that an empty body is known.
_walks = {
 {op = "decltag", curr = 1},
 {op = "preamble", section = 1, cont = "\n"},
 {op = "supcode", curr = 1, section = 1, cont = "\n"},
 {op = "register", section = 1},
 {op = "unregister", section = 1, watched = 1};
 n = 5,
}

-- The stream of a run. walk: nil when the run only parses (constructs are
-- dropped unwalked). Fields while it runs: upto, the last walk still run;
-- errors, by walk number the first error kept (0: no section could be
-- made); at, the walk being run; sections, by walk number; plans and
-- walkers (_planof); written, set once the close function's walk writes;
-- types and typeorder, the user types of the tag walks; typedefs, the
-- first of the package's typedefs not yet shared (_streamtypedefs);
-- gclimit, the heap size (KB) at which the stream collects next, and
-- gcbudget, set at its first collection (_streampace).
function _Stream (walk)
 return {walk = walk, upto = _walks.n, errors = {}, types = {}, typeorder = {n = 0}, typedefs = 1, gclimit = 0,
  plans = {}, walkers = {}}
end

_stream = nil

-- The sections, made at the first use; a failure is kept as error 0 and
-- stops every walk.
function _streamsections (s)
 if s.sections or s.upto == 0 then
  return s.sections
 end
 local sections = {}
 local i = 1
 while i <= _walks.n do
  if _walks[i].section then
   local h, msg = _section()
   if not h then
    s.errors[0] = "#" .. msg
    s.upto = 0
    return nil
   end
   sections[i] = {handle = h, cont = _walks[i].cont}
  end
  i = i + 1
 end
 s.sections = sections
 return sections
end

-- The walks of a class, as a plan: for each walk whose operation is the
-- class's own rather than the root's empty one, that operation at the
-- walk's number; walker, the function that takes a feature through them
-- (none when there are none).
-- A feature holds no operation of its own: its class has them; a bare
-- record without a class holds its own. A walk that does nothing for a
-- feature is not entered: that leaves the output, its rule's state and the
-- current container as they would be. Plans are kept by class for the
-- stream's walks still running (s.plans, emptied when a walk fails).
function _planof (class)
 local s = _stream
 local plan = {}
 local walks = {n = 0}
 local shape = ""
 local w = 1
 while w <= s.upto do
  local op = _walks[w].op
  if class[op] ~= _emptyops[op] then
   plan[w] = class[op]
   tinsert(walks, w)
   shape = shape .. w .. " "
  end
  w = w + 1
 end
 if walks.n > 0 then
  plan.walker = s.walkers[shape] or _walkerof(shape, walks)
 end
 s.plans[class] = plan
 return plan
end

-- The walker of the walks numbered in the list walks (the shape is their
-- numbers as text), made once per shape as Lua text, so that each walk
-- costs its own assignments only: the walk's number for the error
-- handler, the current container, the section's output and rule state,
-- the call of the plan's operation o[w], the rule state kept back; it
-- returns 1. Its upvalues are the stream, the container class, the
-- package and each section's handle (H<w>) and record (K<w>).
function _walkerof (shape, walks)
 local s = _stream
 local head = "local s, C, P = _walkerparts[1], _walkerparts[2], _walkerparts[3]\n"
 local body = "return function (f, o)\n local s = %s\n"
 local k = 1
 while k <= walks.n do
  local w = walks[k]
  local walk = _walks[w]
  body = body .. " s.at = " .. w .. "\n"
  if walk.curr then
   body = body .. " %C.curr = %P\n"
  else
   body = body .. " %C.curr = nil\n"
  end
  local call = " o[" .. w .. "](f)\n"
  if walk.watched then
   call = " if s.written then\n" .. call .. " else\n write = _watchedwrite\n" .. call .. " write = _streamplainwrite\n end\n"
  end
  if walk.section then
   head = head .. "local H" .. w .. ", K" .. w .. " = _walkerparts[4][" .. w .. "].handle, _walkerparts[4][" .. w .. "]\n"
   body = body .. " _OUTPUT = %H" .. w .. "\n _cont = %K" .. w .. ".cont\n" .. call .. " %K" .. w .. ".cont = _cont\n"
  else
   body = body .. call
  end
  k = k + 1
 end
 _walkerparts = {s, classContainer, s.package, s.sections}
 local walker = dostring(head .. body .. " return 1\nend\n", "walker")
 _walkerparts = nil
 -- only a lack of memory stops the text from running: that ends the run
 if not walker then
  error()
 end
 s.walkers[shape] = walker
 return walker
end

-- write while the close function's walk runs, until its first write,
-- which it passes on with as many values as it got: the generator's writes
-- take at most eight (outline's pieces and the line break), and a ninth is
-- refused rather than dropped.
function _watchedwrite (a, b, c, d, e, f, g, h, i)
 if i then
  error("the watched write takes at most eight values")
 end
 _stream.written = 1
 write = _streamplainwrite
 if e then
  if h then
   return write(a, b, c, d, e, f, g, h)
  elseif g then
   return write(a, b, c, d, e, f, g)
  elseif f then
   return write(a, b, c, d, e, f)
  end
  return write(a, b, c, d, e)
 elseif d then
  return write(a, b, c, d)
 elseif c then
  return write(a, b, c)
 elseif b then
  return write(a, b)
 elseif a then
  return write(a)
 end
 return write()
end

-- The name of the output out in messages when it is one of the stream's
-- sections, else nil.
function _streamoutname (out)
 local sections = _stream and _stream.sections
 if sections then
  local w = 1
  while w <= _walks.n do
   if sections[w] and sections[w].handle == out then
    return "temporary file"
   end
   w = w + 1
  end
 end
 return nil
end

-- The error handler of the walks: keeps the message of the walk that
-- failed, which then stops.
function _walkfailed (msg)
 local s = _stream
 s.errors[s.at] = msg or ""
 s.upto = s.at - 1
end

-- The tag walk's user types, in the order first met: kept apart from
-- _usertype, which the parse reads, and added after the parse's own at the
-- end (_streamtypes), as a walk after the whole parse would add them.
function _streamtagtype (t)
 local s = _stream
 if not s.types[t] then
  s.types[t] = t
  tinsert(s.typeorder, t)
 end
end

-- The arguments of each protected walk, kept from call to call.
_walkargs = {n = 2}

-- Walks and drops the features the package holds (a step may leave none:
-- a typedef), each in one protected call of its walker. The parse's
-- current container and output come back after the walks; an error
-- without a message (no memory left) ends the run at once.
function _streamfeatures (p)
 local s = _stream
 local i = 1
 if s.walk and (s.sections or _streamsections(s)) and p.n > 0 then
  local curr, out, cont = classContainer.curr, _OUTPUT, _cont
  local plain, enter = write, _tagtype
  if _streamplainwrite ~= plain then
   _streamplainwrite = plain
  end
  _tagtype = _streamtagtype
  local args = _walkargs
  while i <= p.n and s.upto > 0 do
   local f = p[i]
   local class = f._base or f
   local plan = s.plans[class] or _planof(class)
   args[1], args[2] = f, plan
   if plan.walker and not call(plan.walker, args, "x", _walkfailed) then
    write = plain
    if not s.errors[s.at] then
     error()
    end
    _typedef_busy = {}
    s.plans = {}
   end
   p[i] = nil
   i = i + 1
  end
  _tagtype = enter
  classContainer.curr, _OUTPUT, _cont = curr, out, cont
 end
 while i <= p.n do
  p[i] = nil
  i = i + 1
 end
 p.n = 0
 if p.typedefs.n >= s.typedefs then
  _streamtypedefs(p)
 end
 -- the pace's test is made here, so that a step without a collection
 -- makes no call for it
 if gcinfo() > s.gclimit then
  _streampace(s)
 end
end

-- The collector lets the heap grow to twice what was live at its last
-- collection. Most of a streamed run's heap is garbage that one construct
-- leaves, while what stays live grows with the package: the stream
-- collects once the heap has grown past what was live by _STREAM_GROWTH
-- plus _STREAM_BUDGET times the size of the package. A limit above the
-- collector's own becomes the collector's threshold. Sizes in KB.
_STREAM_GROWTH = 1.25
_STREAM_SLACK = 64
_STREAM_BUDGET = 1

-- Collects, once the heap has passed s.gclimit (the step tests that), and
-- sets the next limit.
function _streampace (s)
 if not s.gcbudget then
  s.gcbudget = strlen(s.package and s.package.code or "") / 1024 * _STREAM_BUDGET + _STREAM_SLACK
 end
 collectgarbage()
 local live = gcinfo()
 local limit = live * _STREAM_GROWTH + s.gcbudget
 if limit > 2 * live then
  collectgarbage(limit + _STREAM_SLACK)
 end
 s.gclimit = limit
end

-- Typedefs of one type and modifiers, shared by the package's typedefs
-- of that meaning: by type, then by modifiers.
_typedefmeanings = {}

-- The package keeps its typedefs for the whole run: once a construct is
-- parsed (and so no longer changes its typedefs), each new one that only
-- names a type with modifiers gives its place in the index of names to
-- the record shared by all of that meaning; the list of typedefs keeps
-- only their count. A typedef record has no tag: a field it lacks reads
-- nil at once.
function _streamtypedefs (p)
 local d = p.typedefs
 local names = p.typedefnames
 local i = _stream.typedefs
 while i <= d.n do
  local t = d[i]
  if names[t.utype] == t and not t.cname and not t.scoped then
   local named, mod = t.type, t.mod
   local bytype = _typedefmeanings[named]
   if not bytype then
    bytype = {}
    _typedefmeanings[named] = bytype
   end
   local shared = bytype[mod]
   if not shared then
    shared = {type = named, mod = mod}
    bytype[mod] = shared
   end
   names[t.utype] = shared
  end
  i = i + 1
 end
 if i > _stream.typedefs then
  p.typedefs = {n = d.n}
 end
 _stream.typedefs = i
end

-- Adds the user types of the tag walks to _usertype.
function _streamtypes ()
 local order = _stream.typeorder
 local i = 1
 while i <= order.n do
  local t = order[i]
  if not _usertype[t] then
   _usertype[t] = t
  end
  i = i + 1
 end
end

-- Each step of the package's parse loop streams what it finished.
function classPackage:doparse (s, pos)
 local e = classContainer.doparse(self, s, pos)
 if _stream then
  _streamfeatures(self)
 end
 return e
end

-- Raises the error kept for walk w, if any.
function _streamraise (w)
 local msg = _stream.errors[w]
 if msg then
  _curr_code = nil
  error(msg)
 end
end

-- Copies the section of walk w to the output, where the frame has left the
-- output rule as the section's start expects, then raises the walk's kept
-- error; the rule's state goes on from the section's end.
function _streamcopy (w)
 local sec = _streamsections(_stream)[w]
 if _cont ~= _walks[w].cont then
  error("section of walk " .. _walks[w].op .. " starts after a frame it does not expect")
 end
 local ok, msg, side = _copysection(sec.handle, _OUTPUT)
 if not ok then
  if side == 1 then
   error("#" .. msg .. ": temporary file")
  end
  _writefailed(msg)
 end
 _cont = sec.cont
 _streamraise(w)
end
