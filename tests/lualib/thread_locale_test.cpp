// Patterns under a thread's own locale (uselocale), whose class bytes a
// search finds for itself, and under the global locale again after it.
#include <gtest/gtest.h>

#include <locale.h>

#include <string>

#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"

namespace {

// Each row goes through strfind, and the first three results are joined as text, so a missing
// capture shows as nil. The last line adds a gsub whose function is called per letter.
const char *const kSearches =
    "local cases = {{'ab1 _x', '[%a_]+'}, {'ab1 _x', '[^%w]'}, {'  x9', '%s*([%w]+)$'},"
    "  {'a,b', '^([%a]-)[,;]'}, {strrep('a', 300) .. ' b', '[%s]'}, {'k = v', '^(%S+)%s+'}}\n"
    "result = ''\n"
    "for i = 1, getn(cases) do\n"
    "  local a, b, c = strfind(cases[i][1], cases[i][2])\n"
    "  result = result .. tostring(a) .. ' ' .. tostring(b) .. ' ' .. tostring(c) .. ';'\n"
    "end\n"
    "result = result .. gsub('a b', '(%a)', function (w) return '<' .. w .. '>' end)\n";

// In the fifth search the space follows 300 letters and is found at 301.
const char *const kExpected = "1 2 nil;4 4 nil;1 4 x9;1 2 a;301 301 nil;1 2 k;<a> <b>";

// Uses a new state per run. The result is copied before lua_close, which frees Lua's string.
std::string searches() {
  lua_State *L = lua_open(0);
  lua_baselibopen(L);
  lua_strlibopen(L);
  std::string got = "chunk failed";
  if (lua_dostring(L, kSearches) == 0) {
    lua_getglobal(L, "result");
    if (lua_isstring(L, -1)) got = lua_tostring(L, -1);
  }
  lua_close(L);
  return got;
}

TEST(ThreadLocale, ClassesFollowTheLocaleInUse) {
  EXPECT_EQ(searches(), kExpected) << "global locale first";
  // This locale classifies bytes like the default one, so the expected text stays the same.
  locale_t own = newlocale(LC_CTYPE_MASK, "C", (locale_t)0);
  ASSERT_NE(own, (locale_t)0);
  locale_t before = uselocale(own);
  EXPECT_EQ(searches(), kExpected) << "the thread's own locale";
  EXPECT_EQ(searches(), kExpected) << "the thread's own locale again";
  // The old locale goes back first, since a locale in use must not be freed.
  uselocale(before);
  freelocale(own);
  EXPECT_EQ(searches(), kExpected) << "global locale after";
}

}  // namespace
