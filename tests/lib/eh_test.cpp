// Raising errors, with messages completed from the recorded failure.
#include <string>

#include "lib_fixture.h"

namespace {

// A failed gribo_istype leaves a record in the state, and the tests then raise messages whose "#"
// code decides how much of that record is appended.
class ErrorTest : public LibTest {
 protected:
  // Runs as a Lua C function so that the error unwinds to the lua_call in raised instead of
  // leaving the test body.
  static int raise(lua_State *L) {
    gribo_error(L, lua_tostring(L, 1));
    return 0;
  }
  // The message that gribo_error raises for msg, given to a protected call.
  std::string raised(const std::string &msg) {
    messages.clear();
    lua_pushcfunction(L, raise);
    lua_pushstring(L, msg.c_str());
    EXPECT_NE(0, lua_call(L, 1, 0)) << msg;
    // Anything but exactly one message comes back as a count such as "<0 messages>", so the
    // caller's comparison fails and shows why.
    return messages.size() == 1 ? messages[0] : "<" + std::to_string(messages.size()) + " messages>";
  }
  void failtest(int narg, int tag) { EXPECT_EQ(0, gribo_istype(L, narg, tag, 0)); }
};

TEST_F(ErrorTest, PlainMessageUnchanged) {
  EXPECT_EQ("invalid type in array indexing.", raised("invalid type in array indexing."));
}

TEST_F(ErrorTest, CallAndVariableFormats) {
  push("1");
  push("'text'");
  failtest(2, LUA_TNUMBER);
  EXPECT_EQ("error in function 'g'.\n     argument #2 is 'string'; 'number' expected.\n",
            raised("#ferror in function 'g'."));
  EXPECT_EQ("invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n",
            raised("#vinvalid type in variable assignment."));

  // The stack holds two values, so position 3 is past the top and its type is recorded as "[no
  // object]". This record replaces the one for argument 2.
  failtest(3, LUA_TSTRING);
  EXPECT_EQ("error in function 'g'.\n     argument #3 is '[no object]'; 'string' expected.\n",
            raised("#ferror in function 'g'."));

  EXPECT_EQ(1, gribo_istype(L, 1, LUA_TNUMBER, 0));
  EXPECT_EQ("h\n     argument #3 is '[no object]'; 'string' expected.\n", raised("#fh"))
      << "a passing test keeps the earlier failure";
}

TEST_F(ErrorTest, UnknownCodesAndNoRecordedFailure) {
  struct {
    const char *msg;
    const char *want;
  } cases[] = {
      {"#fcall", "call\n     argument #0 is '[undefined]'; '[undefined]' expected.\n"},
      {"#vset", "set\n     value is '[undefined]'; '[undefined]' expected.\n"},
      {"#xother code", "other code"},
      {"#", ""},
      {"#f", "\n     argument #0 is '[undefined]'; '[undefined]' expected.\n"},
  };
  for (auto &c : cases) EXPECT_EQ(c.want, raised(c.msg)) << c.msg;
}

TEST_F(ErrorTest, LongMessageIsCut) {
  std::string text(9000, 'x');
  EXPECT_EQ(std::string(8191, 'x'), raised("#x" + text));
  // Records a failure directly, so "#f" has details to append; the total must still stop at 8191
  // characters.
  griboI_eh_set(L, 1, "number", "string");
  std::string m = raised("#f" + text);
  EXPECT_EQ(8191u, m.size());
}

}  // namespace
