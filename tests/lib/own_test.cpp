// Objects owned by Lua: copies, their records and their release.
#include "lib_fixture.h"

namespace {

// Counts live instances; copies remember their value.
struct Counted
{
  static int live;
  int value;
  explicit Counted (int v) : value(v) { live++; }
  Counted (const Counted& other) : value(other.value) { live++; }
  ~Counted () { live--; }
};
int Counted::live = 0;

using OwnershipTest = LibTest;

// The record that gribo_setrelease left for block, or NULL.
const gribo_release* release_of (lua_State* L, void* block)
{
  griboI_getregistry(L, GRIBO_REG_RELEASE);
  lua_pushusertag(L, block, LUA_TUSERDATA);
  lua_rawget(L, -2);
  const gribo_release* how = static_cast<const gribo_release*>(lua_touserdata(L, -1));
  lua_pop(L, 2);
  return how;
}

TEST_F(OwnershipTest, NewCopyUsesTheCopyConstructorAndRecordsDelete) {
  Counted original(7);
  void* copy = gribo_newcopy(L, original);
  ASSERT_NE(copy, static_cast<void*>(&original));
  EXPECT_EQ(7, static_cast<Counted*>(copy)->value);
  EXPECT_EQ(2, Counted::live);
  const gribo_release* how = release_of(L, copy);
  ASSERT_NE(nullptr, how);
  void* other = gribo_newcopy(L, Counted(8));
  EXPECT_EQ(how, release_of(L, other)) << "one record per type";
  how->release(copy);
  how->release(other);
  EXPECT_EQ(1, Counted::live) << "released with delete: the destructors ran";
}

}  // namespace
