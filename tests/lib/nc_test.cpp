// Numbers a script hands over where C wants an integer.
#include <cmath>
#include <limits>

#include "lib_fixture.h"

namespace {

// Each number is tested against a C range after its fraction is dropped, and a refusal leaves a
// record that provided() and expected() read back.
class NumberTest : public LibTest {};

TEST_F(NumberTest, IntegerTestsTruncateAndCheckTheRange) {
  // The type gives the width in bytes, negative for signed. So -128.5 becomes -128 and fits type
  // -1, and -0.9 becomes 0 and fits type 1. The 8-byte rows use 2^63 and 2^64, which are just out
  // of range, and the nearest doubles below them, which fit.
  const struct {
    double v;
    int type;
    bool fits;
  } cases[] = {
      {127.9, -1, true},
      {128, -1, false},
      {-128.5, -1, true},
      {-129, -1, false},
      {-0.9, 1, true},
      {-1, 1, false},
      {65535, 2, true},
      {65536, 2, false},
      {9.2233720368547758e18, -8, false},
      {9.2233720368547748e18, -8, true},
      {-9.2233720368547758e18, -8, true},
      {1.8446744073709550e19, 8, true},
      {1.8446744073709552e19, 8, false},
      {std::nan(""), -4, false},
      {std::numeric_limits<double>::infinity(), 8, false},
  };
  for (const auto &c : cases) {
    lua_settop(L, 0);
    lua_pushnumber(L, c.v);
    EXPECT_EQ(c.fits, gribo_isinteger(L, 1, c.type, 0) != 0) << c.v << " as type " << c.type;
  }
  lua_settop(L, 0);
  EXPECT_TRUE(gribo_isinteger(L, 1, -4, 1)) << "absent with a default";
  EXPECT_FALSE(gribo_isinteger(L, 1, -4, 0));
  EXPECT_EQ(provided(), "[no object]");
}

TEST_F(NumberTest, DimensionsAreWholeNumbersFromZeroToIntMax) {
  for (double ok : {0.0, 3.0, 2147483647.0}) EXPECT_TRUE(gribo_isdimension(L, 1, ok)) << ok;
  // 2147483648 is one more than the largest int.
  for (double bad : {-1.0, 2.5, 2147483648.0, std::nan("")})
    EXPECT_FALSE(gribo_isdimension(L, 1, bad)) << bad;
  EXPECT_EQ(expected(), "array of dimension 0..2147483647");
}

// A script class's ".itag" field is script data: a number that is no tag
// makes the class unregistered, with no cast out of range.
TEST_F(NumberTest, ForgedInstanceTagIsRefused) {
  // In the script 0/0 gives NaN, which like the other three has no int value.
  for (const char *itag : {"1e300", "-1e300", "0/0", "2147483648"}) {
    messages.clear();
    run(std::string("C = {} C['.itag'] = ") + itag);
    EXPECT_NE(0, run("gribo.instance({}, C)")) << itag;
    ASSERT_EQ(1u, messages.size()) << itag;
    EXPECT_NE(messages[0].find("unregistered 'classobj'"), std::string::npos) << messages[0];
  }
}

}  // namespace
