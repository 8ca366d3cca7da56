/*
** host.c -- the host program of an end-to-end case: opens the case's
** binding in a fresh state, runs the prelude and the case script, and
** exits with failure when a check failed or the script stopped early.
** Valid C and C++; a binding compiled as either links with it alike.
** The binding's entry points are named by E2E_OPEN and E2E_CLOSE.
** With E2E_GC_STRESS set in the environment, every allocation check point
** of the run collects.
*/
#include <stdio.h>
#include <stdlib.h>

#include "gribo.h"
#ifdef __cplusplus
extern "C" {
#endif
#include "lualib.h"
/* a binding's entry points have C linkage */
int E2E_OPEN(lua_State *gribo_S);
void E2E_CLOSE(lua_State *gribo_S);
#ifdef __cplusplus
}
#endif

/* The state of the case, for case code that raises Lua errors itself. */
lua_State *e2e_state;

static int open_binding(lua_State *L) {
  E2E_OPEN(L);
  return 0;
}

static int close_binding(lua_State *L) {
  E2E_CLOSE(L);
  return 0;
}

/* The nil tag's gc event runs at the end of every cycle: asking for the
   next cycle at once makes the next check point collect again. */
static int collect_again(lua_State *L) {
  lua_setgcthreshold(L, 0);
  return 0;
}

static int counter(lua_State *L, const char *name) {
  int n;
  lua_getglobal(L, "e2e");
  lua_pushstring(L, name);
  lua_gettable(L, -2);
  n = (int)lua_tonumber(L, -1);
  lua_pop(L, 2);
  return n;
}

int main(int argc, char **argv) {
  lua_State *L;
  int status, passed, failed;
  if (argc != 4) {
    fprintf(stderr, "usage: %s case-name prelude.lua script.lua\n", argv[0]);
    return 2;
  }
  L = lua_open(0);
  e2e_state = L;
  lua_baselibopen(L);
  lua_strlibopen(L);
  lua_register(L, "e2e_open", open_binding);
  lua_register(L, "e2e_close", close_binding);
  if (getenv("E2E_GC_STRESS") != NULL) {
    lua_pushcfunction(L, collect_again);
    lua_settagmethod(L, LUA_TNIL, "gc");
    lua_setgcthreshold(L, 0);
  }
  status = lua_dofile(L, argv[2]);
  if (status == 0) {
    E2E_OPEN(L);
    status = lua_dofile(L, argv[3]);
  }
  passed = counter(L, "passed");
  failed = counter(L, "failed");
  printf("e2e %s: %d passed, %d failed\n", argv[1], passed, failed);
  if (status != 0) printf("e2e %s: the script stopped with status %d\n", argv[1], status);
  lua_close(L);
  return status != 0 || failed != 0 || passed == 0;
}
