// Garbage collection, gc events and references.
#include <string>
#include <vector>

#include "helpers.h"
#include "../../lua/src/state.h"
#include "../../lua/src/strtab.h"

using GcTest = EngineTest;

static std::string events;

// Serves as gc method for userdata and for the nil tag. A userdata must point to an int, as its
// value is logged as "tag:value "; a nil argument is logged as "nil ".
static int gc_record(lua_State *L) {
  if (lua_isnil(L, 1)) events += "nil ";
  else
    events +=
        std::to_string(lua_tag(L, 1)) + ":" + std::to_string(*static_cast<int *>(lua_touserdata(L, 1))) + " ";
  return 0;
}

TEST_F(GcTest, ThresholdAfterOpen) {
  EXPECT_GT(lua_getgccount(L), 0);
  lua_State *S = lua_open(0);
  // Both figures are rounded to whole units, so twice the count may differ from the threshold by
  // one.
  EXPECT_NEAR(lua_getgcthreshold(S), 2 * lua_getgccount(S), 1);
  lua_close(S);
}

TEST_F(GcTest, GcEventsRunInDecreasingTagOrderThenNil) {
  events.clear();
  int t1 = lua_newtag(L), t2 = lua_newtag(L), t3 = lua_newtag(L);
  for (int t : {t1, t2, t3}) {
    lua_pushcfunction(L, gc_record);
    lua_settagmethod(L, t, "gc");
  }
  lua_pushcfunction(L, gc_record);
  lua_settagmethod(L, LUA_TNIL, "gc");
  static int ids[6] = {1, 2, 3, 4, 5, 6};
  int order[6] = {t2, t1, t3, t1, t2, t3};
  for (int i = 0; i < 6; i++) lua_pushusertag(L, &ids[i], order[i]);
  lua_pushusertag(L, &ids[0], 0);  // tag 0 has no gc event
  // Drops the stack's references, the only ones to these boxes, so the next collection finds them
  // dead.
  lua_settop(L, 0);
  // A threshold below the memory in use starts a full collection at once, inside this call.
  lua_setgcthreshold(L, 0);
  // within a tag the order is free: check the tag sequence only
  std::string tags;
  // Cuts each record down to its tag. With "7:3 nil ", the first search stops at the colon and
  // gives "7", then p moves past the space to 4; the second search finds no colon before the space
  // and gives "nil".
  for (size_t p = 0; p < events.size();) {
    size_t colon = events.find_first_of(": ", p);
    tags += events.substr(p, colon - p) + " ";
    p = events.find(' ', p) + 1;
  }
  std::string want = std::to_string(t3) + " " + std::to_string(t3) + " " + std::to_string(t2) + " " +
                     std::to_string(t2) + " " + std::to_string(t1) + " " + std::to_string(t1) + " nil ";
  EXPECT_EQ(tags, want) << events;
  EXPECT_NEAR(lua_getgcthreshold(L), 2 * lua_getgccount(L), 1);
  events.clear();
  lua_setgcthreshold(L, 0);
  EXPECT_EQ(events, "nil ") << "collected boxes get their event once";
}

TEST_F(GcTest, ReachableUserdataSurvive) {
  events.clear();
  int t = lua_newtag(L);
  lua_pushcfunction(L, gc_record);
  lua_settagmethod(L, t, "gc");
  // TearDown closes the state after this body has returned, and gc_record then still reads through
  // the pointers of the live boxes. Static storage keeps the ints valid until then.
  static int kept = 7, global = 8, dropped = 9;
  lua_pushusertag(L, &kept, t);
  lua_pushusertag(L, &global, t);
  lua_setglobal(L, "g");
  lua_pushusertag(L, &dropped, t);
  // Removes the box of `dropped`; `kept` stays at index 1 and `global` is held by the globals
  // table.
  lua_pop(L, 1);
  lua_setgcthreshold(L, 0);
  EXPECT_EQ(events, std::to_string(t) + ":9 ");
  // The same pointer and tag must give the existing box, not a second one that compares unequal.
  lua_pushusertag(L, &kept, t);
  EXPECT_TRUE(lua_equal(L, 1, 2)) << "a live box is still found";
}

TEST_F(GcTest, CloseRunsGcEventsButNotTheNilOne) {
  events.clear();
  lua_State *S = lua_open(0);
  int t1 = lua_newtag(S), t2 = lua_newtag(S);
  for (int t : {t1, t2}) {
    lua_pushcfunction(S, gc_record);
    lua_settagmethod(S, t, "gc");
  }
  lua_pushcfunction(S, gc_record);
  lua_settagmethod(S, LUA_TNIL, "gc");
  static int a = 1, b = 2;
  lua_pushusertag(S, &a, t1);
  lua_pushusertag(S, &b, t2);
  lua_setglobal(S, "keep");
  // One box is on the stack and one in a global, yet both get their event here, the higher tag
  // first. No "nil " record may appear.
  lua_close(S);
  EXPECT_EQ(events, std::to_string(t2) + ":2 " + std::to_string(t1) + ":1 ");
}

TEST_F(GcTest, ResurrectedUserdataStaysValid) {
  int t = lua_newtag(L);
  // The method stores its dying argument in a global, which makes the userdata reachable again.
  lua_pushcfunction(L, [](lua_State *S) -> int {
    lua_pushvalue(S, 1);
    lua_setglobal(S, "saved");
    return 0;
  });
  lua_settagmethod(L, t, "gc");
  static int *block;
  block = static_cast<int *>(lua_newuserdata(L, sizeof(int)));
  *block = 1234;
  lua_settag(L, t);
  lua_pop(L, 1);
  lua_setgcthreshold(L, 0);
  // The first collection ran the method; this one finds the block through `saved` and must leave
  // its bytes alone.
  lua_setgcthreshold(L, 0);
  lua_getglobal(L, "saved");
  ASSERT_EQ(lua_type(L, -1), LUA_TUSERDATA);
  EXPECT_EQ(*static_cast<int *>(lua_touserdata(L, -1)), 1234);
  lua_pop(L, 1);
  run("saved = nil");
  lua_setgcthreshold(L, 0);
}

TEST_F(GcTest, ErrorInAGcEventPropagatesAndLaterEventsStillRun) {
  events.clear();
  int t1 = lua_newtag(L), t2 = lua_newtag(L);
  lua_pushcfunction(L, gc_record);
  lua_settagmethod(L, t1, "gc");
  // t2 is the higher tag, so this failing method runs first and the event for t1 is still pending
  // when the error leaves the collection.
  lua_pushcfunction(L, [](lua_State *S) -> int {
    lua_error(S, "gc failure");
    return 0;
  });
  lua_settagmethod(L, t2, "gc");
  static int x = 1, y = 2;
  lua_pushusertag(L, &x, t1);
  lua_pushusertag(L, &y, t2);
  lua_settop(L, 0);
  // Collecting from a script puts the error under the protection of lua_dobuffer, so it comes back
  // as a status that `run` can return.
  lua_register(L, "collect", [](lua_State *S) -> int {
    lua_setgcthreshold(S, 0);
    return 0;
  });
  EXPECT_EQ(run("collect()"), LUA_ERRRUN);
  EXPECT_EQ(last_error(), "gc failure");
  EXPECT_EQ(run("collect()"), 0);
  // Exactly one record: the pending event was neither lost by the error nor delivered twice.
  EXPECT_EQ(events, std::to_string(t1) + ":1 ");
  EXPECT_EQ(eval("return 'still collecting'"), "still collecting");
  lua_setgcthreshold(L, 0);
  EXPECT_LT(lua_getgccount(L), 100);
}

TEST_F(GcTest, AutomaticCyclesKeepMemoryBounded) {
  // Nothing here requests a collection, so the bound below holds only if allocation itself
  // triggers cycles.
  ASSERT_EQ(run("for i = 1, 200000 do local t = {i, tostr(i) .. 'x'} end"), 0);
  EXPECT_LT(lua_getgccount(L), 2000);
  lua_setgcthreshold(L, -1);
  ASSERT_EQ(run("for i = 1, 50000 do local t = {i} end"), 0);
  EXPECT_EQ(lua_getgcthreshold(L), 2147483647) << "a negative threshold turns collection off";
}

// Strings of the table that a lookup by their own bytes no longer finds.
static int unreachable_strings(lua_State *L) {
  // The entries are copied out first because str_new inserts a string when its lookup misses,
  // which could change the table during the walk.
  std::vector<eng::TString *> listed;
  for (uint32_t i = 0; i < L->strsize; i++)
    if (L->strtag[i]) listed.push_back(L->strt[i]);
  int lost = 0;
  // Interning gives the existing object for equal bytes; another pointer means that the lookup
  // missed the listed one.
  for (eng::TString *s : listed)
    if (eng::str_new(L, eng::str_data(s), s->len) != s) lost++;
  return lost;
}

// Each round keeps a different share of its strings as keys, so that
// sweeps free strings in the middle of probe runs and the table grows in
// between. A key string the sweep lost or left unreachable would be made
// again as a second object, and the lookup by a rebuilt string would miss.
TEST_F(GcTest, StringsStayInternedAcrossSweeps) {
  uint32_t before = L->strnuse;
  // keep[s] = i for every (round + 1)-th string of the round; the others die.
  const char *make =
      "local c = 0\n"
      "for i = 1, 12000 do\n"
      "  local s = 'k' .. round .. '_' .. i\n"
      "  c = c + 1\n"
      "  if c == round + 1 then c = 0 keep[s] = i kept = kept + 1 end\n"
      "end";
  // Builds each name anew, so a hit depends on interning giving the same key object. Names that
  // were not kept must read as nil; the first mismatch is returned by name.
  const char *check =
      "local c = 0\n"
      "for i = 1, 12000 do\n"
      "  local s = 'k' .. round .. '_' .. i\n"
      "  c = c + 1\n"
      "  local want = nil\n"
      "  if c == round + 1 then c = 0 want = i end\n"
      "  if keep[s] ~= want then return 'wrong ' .. s end\n"
      "end\n"
      "return 'ok'";
  ASSERT_EQ(run("keep = {} kept = 0"), 0);
  for (int round = 1; round <= 5; round++) {
    // The scripts read `round` as a global, so it has to be set before `make` or `check` runs.
    ASSERT_EQ(run(("round = " + std::to_string(round)).c_str()), 0);
    ASSERT_EQ(run(make), 0);
    lua_setgcthreshold(L, 0);
    EXPECT_EQ(unreachable_strings(L), 0) << round;
  }
  // Of 60000 names, 6000 + 4000 + 3000 + 2400 + 2000 = 17400 are kept. The slack of 100 is far
  // below the 42600 dead ones.
  EXPECT_LT(L->strnuse, before + uint32_t(std::stoi(eval("return kept"))) + 100)
      << "the dead strings are gone";
  // Checking a round also makes its dead names again, so the following sweep once more frees
  // strings scattered among the kept ones.
  for (int round = 1; round <= 5; round++) {
    ASSERT_EQ(run(("round = " + std::to_string(round)).c_str()), 0);
    EXPECT_EQ(eval(check), "ok") << round;
    lua_setgcthreshold(L, 0);
    EXPECT_EQ(unreachable_strings(L), 0) << round;
  }
  ASSERT_EQ(run("keep = nil"), 0);
  lua_setgcthreshold(L, 0);
  EXPECT_LT(L->strnuse, before + 100);
}

// Each round adds strings and frees a scattered share of the older ones,
// so that frees also fall in runs that wrap past the end of the table.
TEST_F(GcTest, StringsStayReachableUnderChurn) {
  ASSERT_EQ(run("live = {} n = 0"), 0);
  for (int round = 1; round <= 24; round++) {
    // Round 1 clears 1, 6, ... 1996, which is 400 of 2000 strings; round 2 starts at 2 and clears
    // 800 of 4000. The shifting start moves the holes to other strings each round.
    ASSERT_EQ(run(("for i = 1, 2000 do n = n + 1 live[n] = 's' .. n end\n"
                   "for i = " +
                   std::to_string(round) + ", n, 5 do live[i] = nil end")
                      .c_str()),
              0);
    lua_setgcthreshold(L, 0);
    ASSERT_EQ(unreachable_strings(L), 0) << round;
  }
}

TEST_F(GcTest, References) {
  lua_pushnil(L);
  EXPECT_EQ(lua_ref(L, 1), LUA_REFNIL);
  EXPECT_EQ(lua_getref(L, LUA_REFNIL), 1);
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_settop(L, 0);
  // A failed lua_getref returns 0 and pushes nothing, which the check of the top confirms.
  EXPECT_EQ(lua_getref(L, LUA_NOREF), 0);
  EXPECT_EQ(lua_getref(L, 12345), 0);
  EXPECT_EQ(lua_gettop(L), 0);

  lua_newtable(L);
  int locked = lua_ref(L, 1);
  lua_newtable(L);
  // The second argument is the lock: with 0 the reference does not keep its table alive.
  int weak = lua_ref(L, 0);
  lua_pushnumber(L, 3);
  int weaknum = lua_ref(L, 0);
  EXPECT_EQ(locked, 1) << "slot 0 is the registry";
  lua_setgcthreshold(L, 0);
  EXPECT_EQ(lua_getref(L, locked), 1);
  EXPECT_TRUE(lua_istable(L, -1));
  EXPECT_EQ(lua_getref(L, weak), 0) << "an unlocked table was collected";
  // A number is no collectable object, so even an unlocked reference to it survives.
  EXPECT_EQ(lua_getref(L, weaknum), 1);
  lua_settop(L, 0);
  lua_unref(L, weak);
  lua_unref(L, weaknum);
  lua_pushnumber(L, 1);
  EXPECT_EQ(lua_ref(L, 1), weaknum) << "the most recently freed slot comes first";
  lua_getregistry(L);
  EXPECT_TRUE(lua_istable(L, -1));
}

// With the nil-tag method asking for a new cycle each time, every check
// point collects; values held only by registers, upvalues, varargs and
// traversals must survive.
TEST_F(GcTest, CollectingAtEveryCheckPointKeepsLiveValues) {
  // Static, because a lambda without captures can be passed as a C function but cannot reach a
  // local variable.
  static int cycles;
  cycles = 0;
  lua_pushcfunction(L, [](lua_State *S) -> int {
    cycles++;
    lua_setgcthreshold(S, 0);
    return 0;
  });
  lua_settagmethod(L, LUA_TNIL, "gc");
  // `arg` covers varargs, `%v` is a value held only by a closure, and `keys` is cleared during its
  // own traversal. The sum of 1 to 50 is 1275, 40 keys are visited, and parts[1] .. parts[5] is
  // "a!2!".
  const char *simple =
      "function mk(...) local t = {} for i = 1, arg.n do t[i] = arg[i] .. '!' end return t end "
      "local parts = mk('a', 'b', 'c', 1, 2) "
      "local fs = {} for i = 1, 50 do local v = {i} fs[i] = function() return %v[1] end end "
      "local total = 0 for i = 1, 50 do total = total + fs[i]() end "
      "local keys = {} for i = 1, 40 do keys[{}] = 'k' .. i end "
      "local n = 0 for k, v in keys do keys[k] = nil; n = n + 1 end "
      "local s = '' for i = 1, 30 do s = s .. parts[1] .. parts[5] end "
      "return total .. ' ' .. n .. ' ' .. s";
  std::string want = "1275 40 ";
  for (int i = 0; i < 30; i++) want += "a!2!";
  // Starts the chain: this collection calls the nil-tag method for the first time.
  lua_setgcthreshold(L, 0);
  EXPECT_EQ(eval(simple), want);
  // Guards the test itself: with few cycles the result above would prove little.
  EXPECT_GT(cycles, 100);
}
