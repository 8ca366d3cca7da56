// Accounted allocation: blocks keep their bytes and the count follows them
// when a resize moves them between the pools, malloc and mapped pages.
#include <cstring>

#include "helpers.h"
#include "../../lua/src/mem.h"
#include "../../lua/src/state.h"

using MemTest = EngineTest;

TEST_F(MemTest, ResizesKeepTheBytesAndTheCount) {
  const size_t sizes[] = {24,     30,     200,    300,    1024,   1025, 1000,   5000,
                          200000, 600000, 131072, 131071, 100000, 40,   700000, 16};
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

// Freed large blocks are taken again by later requests of other sizes:
// each must hold all its bytes, and blocks no request takes through a
// collection cycle go back.
TEST_F(MemTest, FreedLargeBlocksServeLaterRequests) {
  const size_t freed[] = {200000, 1 << 20, 3 << 20, 131072};
  const size_t asked[] = {1 << 20, 150000, 4 << 20, 2 << 20, 131072, 140000, 8 << 20};
  size_t before = L->nblocks;
  void *ballast = eng::mem_alloc(L, 64 << 20);  // room for the kept blocks
  for (size_t size : freed) {
    void *b = eng::mem_alloc(L, size);
    memset(b, 0x5a, size);
    eng::mem_free(L, b, size);
  }
  void *blocks[sizeof asked / sizeof asked[0]];
  for (size_t i = 0; i < sizeof asked / sizeof asked[0]; i++) {
    unsigned char *b = static_cast<unsigned char *>(eng::mem_alloc(L, asked[i]));
    for (size_t j = 0; j < asked[i]; j++) b[j] = (unsigned char)(j + i);
    blocks[i] = b;
  }
  for (size_t i = 0; i < sizeof asked / sizeof asked[0]; i++) {
    const unsigned char *b = static_cast<const unsigned char *>(blocks[i]);
    for (size_t j = 0; j < asked[i]; j += 4093) ASSERT_EQ(b[j], (unsigned char)(j + i)) << asked[i];
    eng::mem_free(L, blocks[i], asked[i]);
  }
  eng::mem_free(L, ballast, 64 << 20);
  EXPECT_EQ(L->nblocks, before);
  eng::mem_age(L);
  eng::mem_age(L);
  EXPECT_EQ(L->pool.kept.bytes, 0u) << "blocks left after two cycles";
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
