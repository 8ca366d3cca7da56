// Accounted allocation: blocks keep their bytes and the count follows them
// when a resize moves them between the pools, malloc and mapped pages.
#include <cstring>

#include "helpers.h"
#include "../../lua/src/mem.h"
#include "../../lua/src/state.h"

using MemTest = EngineTest;

TEST_F(MemTest, ResizesKeepTheBytesAndTheCount) {
  const size_t sizes[] = {24, 30, 200, 300, 5000, 200000, 600000, 131072, 131071, 100000, 40, 700000, 16};
  size_t before = L->nblocks;
  size_t size = 0;
  unsigned char *block = nullptr;
  for (size_t next : sizes) {
    block = static_cast<unsigned char *>(eng::mem_realloc(L, block, size, next));
    ASSERT_NE(block, nullptr);
    size_t kept = size < next ? size : next;
    for (size_t i = 0; i < kept; i++)
      ASSERT_EQ(block[i], (unsigned char)(i * 7 + size)) << size << " -> " << next;
    for (size_t i = 0; i < next; i++) block[i] = (unsigned char)(i * 7 + next);
    size = next;
    EXPECT_EQ(L->nblocks, before + size) << next;
  }
  eng::mem_free(L, block, size);
  EXPECT_EQ(L->nblocks, before);
}

TEST_F(MemTest, LargeStringsAndTablesSurviveGrowingAndCollection) {
  ASSERT_EQ(run("s = 'ab' for i = 1, 17 do s = s .. s end s = s .. 'c'\n"
                "t = {} for i = 1, 40000 do t[i] = i; t['k' .. i] = i end"),
            0);
  lua_setgcthreshold(L, 0);
  EXPECT_EQ(eval("for i = 1, 40000 do if t[i] ~= i or t['k' .. i] ~= i then return 'lost ' .. i end end\n"
                 "t = nil s = s .. s return s"),
            [] {
              std::string s = "ab";
              for (int i = 0; i < 17; i++) s += s;
              s += "c";
              return s + s;
            }());
  lua_setgcthreshold(L, 0);
}
