/*
** objects_bench.cpp -- method call, member read and member write on a bound
** object beside a hand-written userdata whose tag methods do the same work
** through the plain Lua 4.0 API; and making and deleting objects, where the
** runtime's deleted-object marking is paid.
** usage: gribo_bench_objects [iterations]   (default 1000000)
*/
#include <string.h>

#include "bench_compare.h"
#include "objects_bench.h"
extern "C" {
#include "lualib.h"
}

int gribo_objects_bench_open (lua_State* gribo_S);

static int hand_tag;

static Counter* hand_self (lua_State* L)
{
  // lua_error does not return, so the cast below is reached only by a value carrying hand_tag.
  if (lua_tag(L, 1) != hand_tag)
    lua_error(L, "counter expected");
  return static_cast<Counter*>(lua_touserdata(L, 1));
}

static int hand_m (lua_State* L)
{
  Counter* self = hand_self(L);
  if (!lua_isnumber(L, 2) || lua_gettop(L) != 2)
    lua_error(L, "number expected");
  lua_pushnumber(L, self->m(lua_tonumber(L, 2)));
  return 1;
}

static int hand_gettable (lua_State* L)
{
  Counter* self = hand_self(L);
  const char* key = lua_tostring(L, 2);
  // lua_tostring gives NULL for a key that is neither string nor number, so that test must precede
  // strcmp.
  if (key != NULL && strcmp(key, "x") == 0)
    lua_pushnumber(L, self->x);
  else if (key != NULL && strcmp(key, "m") == 0)
    lua_pushcfunction(L, hand_m);
  else
    lua_pushnil(L);
  return 1;
}

static int hand_settable (lua_State* L)
{
  Counter* self = hand_self(L);
  const char* key = lua_tostring(L, 2);
  if (key == NULL || strcmp(key, "x") != 0)
    lua_error(L, "no such member");
  if (!lua_isnumber(L, 3))
    lua_error(L, "number expected");
  self->x = lua_tonumber(L, 3);
  return 0;
}

static int hand_new (lua_State* L)
{
  // No gc tag method is set for this tag, so the object lives until hand_delete frees it.
  lua_pushusertag(L, new Counter(), hand_tag);
  return 1;
}

static int hand_delete (lua_State* L)
{
  delete hand_self(L);
  return 0;
}

int main (int argc, char** argv)
{
  long n = argc > 1 ? atol(argv[1]) : 1000000;
  lua_State* L = lua_open(0);
  lua_baselibopen(L);
  gribo_objects_bench_open(L);
  hand_tag = lua_newtag(L);
  lua_pushcfunction(L, hand_gettable);
  lua_settagmethod(L, hand_tag, "gettable");
  lua_pushcfunction(L, hand_settable);
  lua_settagmethod(L, hand_tag, "settable");
  lua_register(L, "hand_new", hand_new);
  lua_register(L, "hand_delete", hand_delete);
  if (lua_dostring(L, "o = Counter:new() h = hand_new()") != 0)
    return 1;
  printf("%ld iterations\n", n);

  bench_compare(L, "method call o:m(x)", n,
                "local o, s = o, 0 for i = 1, %ld do s = o:m(1) end",
                "local o, s = h, 0 for i = 1, %ld do s = o:m(1) end", 1.5);

  bench_compare(L, "member read o.x", n,
                "local o, s = o, 0 for i = 1, %ld do s = s + o.x end",
                "local o, s = h, 0 for i = 1, %ld do s = s + o.x end", 1.5);

  bench_compare(L, "member write o.x = v", n,
                "local o = o for i = 1, %ld do o.x = i end",
                "local o = h for i = 1, %ld do o.x = i end", 1.5);

  // A quarter of the iterations, 250000 by default; the goal of 0 makes bench_compare print no
  // verdict.
  bench_compare(L, "new, then delete", n / 4,
                "local C = Counter for i = 1, %ld do C:new():delete() end",
                "local new, delete = hand_new, hand_delete for i = 1, %ld do delete(new()) end", 0);

  // The loops copied the globals into locals, so o and h still name the objects made at the start.
  lua_dostring(L, "o:delete() hand_delete(h)");
  lua_close(L);
  return 0;
}
