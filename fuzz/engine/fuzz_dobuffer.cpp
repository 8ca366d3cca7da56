// Feeds arbitrary bytes to lua_dobuffer. The chunk runs with a line budget
// (a line hook) and a memory limit so that endless loops and runaway
// allocation end in Lua errors.
#include <cstddef>
#include <cstdint>

extern "C" {
#include "lua.h"
#include "luadebug.h"
}
#include "../../lua/src/mem.h"

static int budget;

static void limit_hook(lua_State *L, lua_Debug *) {
  if (--budget < 0) lua_error(L, "budget exhausted");
}

static int quiet(lua_State *) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  lua_State *L = lua_open(0);
  if (!L) return 0;
  lua_register(L, LUA_ERRORMESSAGE, quiet);
  budget = 20000;
  lua_setlinehook(L, limit_hook);
  eng::mem_setlimit(L, size_t(64) << 20);
  lua_dobuffer(L, reinterpret_cast<const char *>(data), size, "=fuzz");
  lua_close(L);
  return 0;
}
