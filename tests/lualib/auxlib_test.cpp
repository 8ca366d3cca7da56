// The auxiliary library seen from C: string buffers, argument checks and
// their messages, and the base library's error report.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "lauxlib.h"
#include "lua.h"
#include "luaext.h"
#include "lualib.h"

namespace {

std::string alerts;   // what _ALERT received
std::string handled;  // what the last error handler received

// Appends, so a report that arrives in several calls is kept whole.
int capture_alert(lua_State *L) {
  alerts += lua_tostring(L, 1);
  return 0;
}

// Replaces the earlier message. A value that is no string gives a null pointer, which std::string
// cannot take, so it is stored as empty.
int capture_error(lua_State *L) {
  handled = lua_tostring(L, 1) ? lua_tostring(L, 1) : "";
  return 0;
}

// Takes the length from Lua, because the tested strings contain zero bytes that would end a C
// string early.
std::string top_string(lua_State *L) { return std::string(lua_tostring(L, -1), lua_strlen(L, -1)); }

// Opens only the base and string libraries and sends _ALERT to the capture function. The captured
// texts are globals that outlive a test, so SetUp clears them.
class AuxLib : public ::testing::Test {
 protected:
  void SetUp() override {
    L = lua_open(0);
    lua_baselibopen(L);
    lua_strlibopen(L);
    alerts.clear();
    handled.clear();
    lua_register(L, "_ALERT", capture_alert);
  }
  void TearDown() override { lua_close(L); }

  // Runs fn(args) protected with a capturing handler; returns the message.
  std::string error_of(lua_CFunction fn, const char *name) {
    // The handler runs while the call fails, so handled is filled by the time lua_call returns its
    // nonzero status. The function is registered under name because the expected messages quote
    // that name.
    lua_register(L, "_ERRORMESSAGE", capture_error);
    lua_register(L, name, fn);
    handled.clear();
    lua_getglobal(L, name);
    EXPECT_NE(lua_call(L, 0, 0), 0);
    return handled;
  }

  lua_State *L;
};

// Buffer contents built through every entry point, zeros included, with
// no size told and with a size below, at and above the result's.
TEST_F(AuxLib, BufferBuildsExactBytes) {
  const size_t sizes[] = {
      0,      1, 100, LUAL_BUFFERSIZE - 1, LUAL_BUFFERSIZE, LUAL_BUFFERSIZE + 1, 3 * LUAL_BUFFERSIZE + 17,
      1 << 20};
  for (size_t big : sizes) {
    // The second value is always larger than LUAL_BUFFERSIZE; for the two largest results it still
    // lies below big. For big = 0 the other three are 0 and take the plain initialiser.
    const size_t told[] = {0, big / 2 + LUAL_BUFFERSIZE + 1, big, 2 * big};  // 0: none
    for (size_t hint : told) {
      int top = lua_gettop(L);
      std::string want;
      luaL_Buffer b;
      if (hint == 0) luaL_buffinit(L, &b);
      else luaL_buffinitsize(L, &b, hint);
      // The loop stops once want has reached big, so the result may be longer than the size told.
      // For big = 100, rounds 0 and 1 add one byte each and round 2 adds 2 * LUAL_BUFFERSIZE. The
      // buffer has to grow past its hint.
      for (size_t i = 0; want.size() < big; i++) {
        switch (i % 5) {
          case 0:
            luaL_putchar(&b, '\0');
            want += '\0';
            break;
          case 1: {
            std::string piece(i % 3000, char('a' + i % 26));
            luaL_addlstring(&b, piece.data(), piece.size());
            want += piece;
            break;
          }
          case 2: {
            // Even rounds add a string twice the size of the buffer, odd ones a short string, so
            // both ways of taking a value are used.
            std::string piece(i % 2 ? 10 : 2 * LUAL_BUFFERSIZE, 'v');
            lua_pushlstring(L, piece.data(), piece.size());
            // luaL_addvalue takes the string from the top of the stack, so nothing may be pushed
            // between these two calls.
            luaL_addvalue(&b);
            want += piece;
            break;
          }
          case 3: {
            char *p = luaL_prepbuffer(&b);
            memcpy(p, "prep", 4);
            // The bytes copied into the prepared space count only once luaL_addsize has been told
            // their number.
            luaL_addsize(&b, 4);
            want += "prep";
            break;
          }
          default: luaL_addstring(&b, "str"); want += "str";
        }
        // An unfinished buffer may keep pieces on the stack, but their number must stay bounded
        // however many rounds run.
        EXPECT_LE(lua_gettop(L), top + LUA_MINSTACK) << "buffer pieces pile up";
      }
      luaL_pushresult(&b);
      EXPECT_EQ(lua_gettop(L), top + 1);
      EXPECT_EQ(top_string(L), want) << "size " << big << ", told " << hint;
      lua_settop(L, top);
    }
  }
}

// A size told beyond what can be allocated is a memory error raised at
// once, not a block too small for the bytes that follow.
TEST_F(AuxLib, BufferToldAnImpossibleSizeFails) {
  // The first two values would wrap round to a small number if a header size were added to them.
  // The third does not wrap but is far more than can be allocated.
  const size_t told[] = {(size_t)-1, (size_t)-1 - 8, (size_t)1 << 50};
  for (size_t hint : told) {
    // A lambda that captures nothing converts to a lua_CFunction, and a static variable can be
    // used in it without capture.
    static size_t current;
    current = hint;
    lua_pushcfunction(L, [](lua_State *L) -> int {
      luaL_Buffer b;
      luaL_buffinitsize(L, &b, current);
      luaL_addlstring(&b, "x", 1);
      luaL_pushresult(&b);
      return 1;
    });
    EXPECT_NE(lua_call(L, 0, 1), 0) << hint;
    lua_settop(L, 0);
  }
  EXPECT_EQ(lua_dostring(L, "x = strrep('ab', 70000) .. 'c'"), 0) << "the state still works";
}

TEST_F(AuxLib, EmptyBufferPushesEmptyString) {
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  luaL_pushresult(&b);
  // An empty buffer still pushes exactly one value, a string of length 0 and not nil.
  ASSERT_EQ(lua_gettop(L), 1);
  EXPECT_EQ(lua_type(L, 1), LUA_TSTRING);
  EXPECT_EQ(lua_strlen(L, 1), 0u);
}

TEST_F(AuxLib, OptionalArgumentsTakeDefaultsOnlyWhenMissing) {
  lua_pushstring(L, "12");
  // Starts at a value that neither call produces, so an untouched length would show. The default
  // "dflt" sets 4, a null default sets 0.
  size_t len = 99;
  EXPECT_STREQ(luaL_opt_lstr(L, 2, "dflt", &len), "dflt");
  EXPECT_EQ(len, 4u);
  EXPECT_EQ(luaL_opt_lstr(L, 2, NULL, &len), nullptr);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(luaL_opt_number(L, 2, 7.5), 7.5);
  // The check converts the stack slot itself, so the argument's type changes from string to number
  // and back with the next check.
  EXPECT_EQ(luaL_check_number(L, 1), 12);
  EXPECT_EQ(lua_type(L, 1), LUA_TNUMBER) << "converted in place";
  EXPECT_STREQ(luaL_check_lstr(L, 1, &len), "12");
  EXPECT_EQ(lua_type(L, 1), LUA_TSTRING) << "converted back in place";
}

TEST_F(AuxLib, FindString) {
  static const char *const list[] = {"set", "cur", "end", NULL};
  EXPECT_EQ(luaL_findstring("set", list), 0);
  EXPECT_EQ(luaL_findstring("end", list), 2);
  // Only whole names match: "en" is a prefix of "end" and still gives -1.
  EXPECT_EQ(luaL_findstring("en", list), -1);
}

// A nil that was passed is not a missing argument, so the default is not used and the check raises
// an error.
int nil_for_string(lua_State *L) {
  lua_pushnil(L);
  luaL_opt_string(L, 1, "x");
  return 0;
}
int table_for_number(lua_State *L) {
  lua_newtable(L);
  luaL_opt_number(L, 1, 3);
  return 0;
}
int word_for_number(lua_State *L) {
  lua_pushstring(L, "ten");
  luaL_check_number(L, 1);
  return 0;
}
// error_of passes no arguments, so position 2 is empty and reported as "no value", not as nil.
int missing_number(lua_State *L) {
  luaL_check_number(L, 2);
  return 0;
}
int wrong_type(lua_State *L) {
  lua_pushstring(L, "s");
  luaL_checktype(L, 1, LUA_TNIL);
  return 0;
}
// LUA_TNONE demands that the position be empty, so any value there is an error.
int none_expected(lua_State *L) {
  lua_pushstring(L, "s");
  luaL_checktype(L, 1, LUA_TNONE);
  return 0;
}
int any_missing(lua_State *L) {
  luaL_checkany(L, 3);
  return 0;
}
// Asks for more slots than the stack may have. The expected text keeps the first 30 characters of
// the message, up to "well pa".
int small_stack(lua_State *L) {
  luaL_checkstack(L, 100000, "a message that goes on well past thirty characters");
  return 0;
}
// Of the 2000 characters the message keeps 499, as it is formatted into a buffer of fixed size.
int long_message(lua_State *L) {
  static char text[2001];  // no destructor may be skipped by the error jump
  memset(text, 'x', 2000);
  luaL_verror(L, "%s", text);
  return 0;
}
int arg_check(lua_State *L) {
  luaL_arg_check(L, 0, 4, "custom text");
  return 0;
}

TEST_F(AuxLib, ArgumentErrorMessages) {
  struct Case {
    lua_CFunction fn;
    const char *name;
    std::string want;
  } cases[] = {
      {nil_for_string, "f1", "bad argument #1 to `f1' (string expected, got nil)"},
      {missing_number, "f2", "bad argument #2 to `f2' (number expected, got no value)"},
      {table_for_number, "f9", "bad argument #1 to `f9' (number expected, got table)"},
      {word_for_number, "f10", "bad argument #1 to `f10' (number expected, got string)"},
      {wrong_type, "f3", "bad argument #1 to `f3' (nil expected, got string)"},
      {none_expected, "f4", "bad argument #1 to `f4' (no value expected, got string)"},
      {any_missing, "f5", "bad argument #3 to `f5' (value expected)"},
      {small_stack, "f6", "stack overflow (a message that goes on well pa)"},
      {long_message, "f7", std::string(499, 'x')},
      {arg_check, "f8", "bad argument #4 to `f8' (custom text)"},
  };
  for (const Case &c : cases) EXPECT_EQ(error_of(c.fn, c.name), c.want);
}

// Only the base library open: its handler adds the line of a Lua function.
TEST_F(AuxLib, BaseHandlerReportsTheLine) {
  EXPECT_EQ(lua_dostring(L, "x = nil\nx()"), LUA_ERRRUN);
  EXPECT_EQ(alerts,
            "error: attempt to call global `x' (a nil value)\n"
            "  <string \"x = nil...\": line 2>\n");
  alerts.clear();
  EXPECT_EQ(lua_dostring(L, "error('plain')"), LUA_ERRRUN);
  EXPECT_EQ(alerts, "error: plain\n") << "no line for an error raised in C";
}

}  // namespace
