// The header's inlined fast paths give what the library functions give.
#include "gribo.h"  // first: with its fast paths

#include <cmath>
#include <cstring>
#include <thread>

#include "lib_fixture.h"

extern "C" {
// Call sites compiled as C. They share the signature of TagSite::tag, so the table below can hold
// them next to the C++ ones.
int tagsite_c_point(lua_State *L);
int tagsite_c_cpoint(lua_State *L);
int tagsite_c_later(lua_State *L);
int tagsite_c_param_point(lua_State *L);
int tagsite_c_param_cpoint(lua_State *L);
}

namespace {

using FastPathTest = LibTest;

// A name in parentheses is not expanded as a function-like macro, so the first operand of each
// comparison calls the library function and the second takes the header's fast path.
TEST_F(FastPathTest, SameResultsAsTheFunctions) {
  gribo_usertype(L, "Point");
  int point = gribo_tag(L, "Point");
  int object;
  const char *values[] = {"1", "'2'", "'x'", "nil", "{}", "print"};
  const int tags[] = {LUA_TNUMBER, LUA_TSTRING, LUA_TTABLE, LUA_TFUNCTION, LUA_TUSERDATA, point};
  for (const char *v : values) {
    lua_settop(L, 0);
    push(v);
    lua_pushusertag(L, &object, point);
    // Position 1 holds the value under test and 2 the tagged object; 3 is just past the top and 25
    // far past it.
    for (int narg : {1, 2, 3, 25}) {
      for (int tag : tags) {
        for (int def : {0, 1}) {
          EXPECT_EQ((gribo_istype)(L, narg, tag, def), gribo_istype(L, narg, tag, def))
              << v << " at " << narg << " tag " << tag << " def " << def;
        }
      }
      EXPECT_EQ((gribo_isnoobj)(L, narg), gribo_isnoobj(L, narg)) << v << " at " << narg;
      for (double def : {0.0, 7.0})
        EXPECT_EQ((gribo_getnumber)(L, narg, def), gribo_getnumber(L, narg, def)) << v << " at " << narg;
      for (void *def : {static_cast<void *>(nullptr), static_cast<void *>(&point)})
        EXPECT_EQ((gribo_getusertype)(L, narg, def), gribo_getusertype(L, narg, def)) << v << " at " << narg;
    }
  }
  // The values sit on both sides of the integer range limits, with fractions to show truncation:
  // 127.5 becomes 127 and fits a signed byte, while 128 does not. NaN and infinity have no integer
  // value at all.
  const double numbers[] = {0,
                            -0.5,
                            -1,
                            127.5,
                            128,
                            -128.9,
                            -129,
                            255.9,
                            256,
                            32767,
                            -32769,
                            2147483647.5,
                            2147483648.0,
                            -2147483648.9,
                            -2147483649.0,
                            4294967295.9,
                            4294967296.0,
                            1e300,
                            -1e300,
                            std::nan(""),
                            HUGE_VAL};
  for (double n : numbers) {
    lua_settop(L, 0);
    lua_pushnumber(L, n);
    // Position 1 is the number and position 2 is absent, so the refusal of a missing argument is
    // compared as well.
    for (int type : {-1, 1, -2, 2, -4, 4, -8, 8})
      for (int narg : {1, 2})
        EXPECT_EQ((gribo_isinteger)(L, narg, type, 0), gribo_isinteger(L, narg, type, 0))
            << n << " type " << type << " at " << narg;
  }
  gribo_pushnumber(L, 2.5);
  EXPECT_EQ(2.5, lua_tonumber(L, -1));
}

// Calls of gribo_tag: a literal name keeps its tag at its call site, a
// name given any other way is looked up each time. Every site must give
// the tag registered in the state it runs in now.
inline int byparam(lua_State *S, const char *name) { return gribo_tag(S, name); }
// Read through an array element, the name reaches gribo_tag as a pointer and not as a literal.
const char *const names[] = {"Point", "const Point"};

// One call site under test: what labels its kind in failure reports, name is the text it asks for,
// and tag runs it in a given state.
struct TagSite {
  const char *what, *name;
  int (*tag)(lua_State *S);
};

// The lambdas capture nothing and so convert to plain function pointers. Each holds its own
// gribo_tag call, and therefore its own memo where the name is a literal.
const TagSite sites[] = {
    {"C++ literal", "Point", [](lua_State *S) { return gribo_tag(S, "Point"); }},
    {"C++ literal", "const Point", [](lua_State *S) { return gribo_tag(S, "const Point"); }},
    {"C++ literal", "Later", [](lua_State *S) { return gribo_tag(S, "Later"); }},
    {"C++ parameter", "Point", [](lua_State *S) { return byparam(S, "Point"); }},
    {"C++ parameter", "const Point", [](lua_State *S) { return byparam(S, "const Point"); }},
    {"C++ pointer variable", "Point", [](lua_State *S) { return gribo_tag(S, names[0]); }},
    {"C++ pointer variable", "const Point", [](lua_State *S) { return gribo_tag(S, names[1]); }},
    {"C literal", "Point", tagsite_c_point},
    {"C literal", "const Point", tagsite_c_cpoint},
    {"C literal", "Later", tagsite_c_later},
    {"C parameter", "Point", tagsite_c_param_point},
    {"C parameter", "const Point", tagsite_c_param_cpoint},
};

// Every site, twice (the second call from its memo), in state S; the
// number of sites that disagree with the registry.
int wrong_sites(lua_State *S, const std::string &when) {
  int wrong = 0;
  for (int round = 0; round < 2; round++) {
    for (const TagSite &site : sites) {
      // The expected tag is read from the registry on every pass, so a registration made between
      // two calls of wrong_sites counts at once. A name not yet registered reads as 0 there.
      int want = registered_tag(S, site.name), got = site.tag(S);
      if (got != want) {
        ADD_FAILURE() << site.what << " \"" << site.name << "\" " << when << ": " << got << ", registered "
                      << want;
        wrong++;
      }
    }
  }
  return wrong;
}

TEST_F(FastPathTest, TagSitesFollowEachState) {
  gribo_usertype(L, "Point");
  lua_State *other = open_shifted(3);
  // With equal tags a memo left over from the other state would still give the right answer, and
  // the rest of the test would prove nothing.
  ASSERT_NE(gribo_tag(L, "Point"), gribo_tag(other, "Point"));
  for (int i = 0; i < 3; i++) {  // two states in turn at the same sites
    wrong_sites(L, "in the first state");
    wrong_sites(other, "in the second state");
  }
  for (int shift = 1; shift < 8; shift++) {  // closed, opened again elsewhere
    // Closing before opening lets the allocator give the new state the old one's address, while
    // the new shift gives "Point" another tag. A memo that went by the address alone would then be
    // wrong.
    lua_close(other);
    other = open_shifted(shift);
    wrong_sites(other, "in a new state, shift " + std::to_string(shift));
  }
  lua_close(other);
  wrong_sites(L, "once the others are closed");
}

TEST_F(FastPathTest, TagSitesSeeLateAndRepeatedRegistrations) {
  gribo_usertype(L, "Point");
  wrong_sites(L, "before \"Later\" is registered");
  // The 0 for an unknown name must not stick at the site: the same site is asked again after the
  // registration.
  EXPECT_EQ(0, tagsite_c_later(L));
  gribo_usertype(L, "Later");
  wrong_sites(L, "once \"Later\" is registered");
  EXPECT_NE(0, tagsite_c_later(L));
  int again = lua_newtag(L);  // a name registered again takes its new tag
  // Overwrites the registry entry for "Later" while the sites may still hold the previous tag.
  griboI_tt_register(L, again, "Later");
  wrong_sites(L, "once \"Later\" is registered again");
  EXPECT_EQ(again, tagsite_c_later(L));
}

TEST_F(FastPathTest, ReusedBufferGetsTheTagOfItsText) {
  gribo_usertype(L, "Point");
  char name[32];
  for (int i = 0; i < 6; i++) {  // one call site, the text changes under it
    // The buffer's address stays the same while its text alternates between "Point" and "const
    // Point", so the pointer cannot stand for the name.
    strcpy(name, names[i % 2]);
    EXPECT_EQ(registered_tag(L, name), gribo_tag(L, name)) << name;
  }
}

// Both threads run the same call sites at once. The shifts are 0 to 2 in one and 5 to 7 in the
// other, so a tag taken from the other thread's state shows up as a wrong one.
TEST(TagSiteThreads, EachThreadWithItsOwnStates) {
  auto work = [](int shift, int *wrong) {
    *wrong = 0;
    for (int round = 0; round < 20; round++) {
      lua_State *S = open_shifted(shift + round % 3);
      for (int i = 0; i < 200; i++) *wrong += wrong_sites(S, "in a thread");
      lua_close(S);
    }
  };
  // Each thread writes its own element, and both are read after the joins, so the counters need no
  // lock.
  int wrong[2];
  std::thread a(work, 0, &wrong[0]), b(work, 5, &wrong[1]);
  a.join();
  b.join();
  EXPECT_EQ(0, wrong[0]);
  EXPECT_EQ(0, wrong[1]);
}

}  // namespace
