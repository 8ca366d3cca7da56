// Memory the state owns for generated code: array storage and string copies.
#include <cstdint>

#include "lib_fixture.h"

namespace {

class BlockTest : public LibTest {
 protected:
  using Strings = std::vector<std::string>;
};

int huge_array(lua_State *L) {
  gribo_newarray(L, 2147483647, SIZE_MAX / 4);
  return 0;
}

int small_arrays(lua_State *L) {
  int *a = static_cast<int *>(gribo_newarray(L, 3, sizeof(int)));
  int *none = static_cast<int *>(gribo_newarray(L, 0, sizeof(int)));
  a[0] = a[1] = a[2] = 1;
  lua_pushnumber(L, a[0] + a[1] + a[2] + (none != nullptr));
  return 1;
}

TEST_F(BlockTest, ArrayStorageThatCannotBeHadIsAMemoryError) {
  lua_register(L, "huge", huge_array);
  EXPECT_NE(0, run("huge()"));
  EXPECT_EQ(Strings{"not enough memory for an array argument of 2147483647 elements"}, messages);
}

// The leak check of the sanitizer build sees a block that no collection frees.
TEST_F(BlockTest, ArrayStorageIsFreedByCollections) {
  lua_register(L, "small", small_arrays);
  EXPECT_EQ(0, run("for i = 1, 100 do assert(small() == 4) end collectgarbage()"));
  EXPECT_EQ(0, run("assert(small() == 4)"));
  EXPECT_TRUE(messages.empty());
}

}  // namespace
