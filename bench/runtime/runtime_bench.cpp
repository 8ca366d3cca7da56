/*
** runtime_bench.cpp -- every kind of generated access beside a hand-written
** C function that makes the same checks through the plain Lua 4.0 API, in
** one state and one run. Each kind runs as a loop of the bound form and of
** the hand-written form; the time of the same loop without the access is
** subtracted from both, so the ratio compares the accesses alone.
** usage: gribo_bench_runtime [iterations [kind]]   (default 2000000; kind:
** only the kinds whose name contains it)
** Exits 1 when a ratio misses its goal.
*/
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "gribo.h"
#include "runtime_bench.h"
extern "C" {
#include "lualib.h"
int gribo_runtime_bench_open(lua_State *gribo_S);
}

double value = 0;

/* Hand-written functions: the argument tests of the wrappers (types, no
   extra argument), then the call. */

static int hand_tag;     /* the hand-written object's tag */
static int hand_var_tag; /* the hand-written global variable's tag */

static void hand_check(lua_State *L, int ok) {
  if (!ok) lua_error(L, "wrong arguments");
}

static int hand_add(lua_State *L) {
  hand_check(L, lua_isnumber(L, 1) && lua_isnumber(L, 2) && lua_gettop(L) <= 2);
  lua_pushnumber(L, add(lua_tonumber(L, 1), lua_tonumber(L, 2)));
  return 1;
}

static int hand_length(lua_State *L) {
  hand_check(L, lua_isstring(L, 1) && lua_gettop(L) <= 1);
  lua_pushnumber(L, length(lua_tostring(L, 1)));
  return 1;
}

static int hand_twice(lua_State *L) {
  hand_check(L, lua_isnumber(L, 1) && lua_gettop(L) <= 1);
  lua_pushnumber(L, twice(lua_tonumber(L, 1)));
  return 1;
}

static int hand_peek(lua_State *L) {
  hand_check(L, lua_tag(L, 1) == hand_tag && lua_gettop(L) <= 1);
  lua_pushnumber(L, peek(static_cast<Counter *>(lua_touserdata(L, 1))));
  return 1;
}

/* The global variable: getglobal and setglobal methods (name, table [, value]) */

static int hand_getglobal(lua_State *L) {
  lua_pushnumber(L, value);
  return 1;
}

static int hand_setglobal(lua_State *L) {
  hand_check(L, lua_isnumber(L, 3));
  value = lua_tonumber(L, 3);
  return 0;
}

/* The object: gettable and settable methods (object, key [, value]) */

static Counter *hand_self(lua_State *L) {
  hand_check(L, lua_tag(L, 1) == hand_tag);
  return static_cast<Counter *>(lua_touserdata(L, 1));
}

static int hand_m(lua_State *L) {
  Counter *self = hand_self(L);
  hand_check(L, lua_isnumber(L, 2) && lua_gettop(L) <= 2);
  lua_pushnumber(L, self->m(lua_tonumber(L, 2)));
  return 1;
}

static int hand_new(lua_State *L) {
  lua_pushusertag(L, new Counter(), hand_tag);
  return 1;
}

static int hand_delete(lua_State *L) {
  Counter *self = hand_self(L);
  hand_check(L, lua_gettop(L) <= 1);
  delete self;
  return 0;
}

static int hand_gettable(lua_State *L) {
  Counter *self = hand_self(L);
  const char *key = lua_tostring(L, 2);
  if (key != NULL && strcmp(key, "x") == 0) lua_pushnumber(L, self->x);
  else if (key != NULL && strcmp(key, "m") == 0) lua_pushcfunction(L, hand_m);
  else if (key != NULL && strcmp(key, "delete") == 0) lua_pushcfunction(L, hand_delete);
  else lua_pushnil(L);
  return 1;
}

static int hand_settable(lua_State *L) {
  Counter *self = hand_self(L);
  const char *key = lua_tostring(L, 2);
  hand_check(L, key != NULL && strcmp(key, "x") == 0 && lua_isnumber(L, 3));
  self->x = lua_tonumber(L, 3);
  return 0;
}

static void hand_open(lua_State *L) {
  lua_register(L, "hand_add", hand_add);
  lua_register(L, "hand_length", hand_length);
  lua_register(L, "hand_peek", hand_peek);
  lua_newtable(L);
  lua_pushstring(L, "twice");
  lua_pushcfunction(L, hand_twice);
  lua_settable(L, -3);
  lua_setglobal(L, "hand_geo");
  hand_var_tag = lua_newtag(L);
  lua_pushcfunction(L, hand_getglobal);
  lua_settagmethod(L, hand_var_tag, "getglobal");
  lua_pushcfunction(L, hand_setglobal);
  lua_settagmethod(L, hand_var_tag, "setglobal");
  lua_newtable(L);
  lua_settag(L, hand_var_tag);
  lua_setglobal(L, "hand_value");
  hand_tag = lua_newtag(L);
  lua_pushcfunction(L, hand_gettable);
  lua_settagmethod(L, hand_tag, "gettable");
  lua_pushcfunction(L, hand_settable);
  lua_settagmethod(L, hand_tag, "settable");
  lua_pushusertag(L, new Counter(), hand_tag);
  lua_setglobal(L, "hand_object");
  lua_newtable(L);
  lua_pushstring(L, "new");
  lua_pushcfunction(L, hand_new);
  lua_settable(L, -3);
  lua_setglobal(L, "hand_class");
}

/* Timing */

static double seconds(lua_State *L, const char *code) {
  clock_t start = clock();
  if (lua_dostring(L, code) != 0) {
    fprintf(stderr, "benchmark script failed: %s\n", code);
    exit(1);
  }
  return (double)(clock() - start) / CLOCKS_PER_SEC;
}

/* A loop: the setup, then a numeric for over the body, where BOUND stands
   for the bound name and HAND for the hand-written one. */
struct kind {
  const char *what;
  const char *setup; /* %s: the bound or the hand-written name */
  const char *body;
  const char *bound;
  const char *hand;
  double goal;
};

static const kind kinds[] = {
    {"call add(a, b)", "local f, s = %s, 0", "s = f(s, 1)", "add", "hand_add", 1.2},
    {"call length(s)", "local f, s, t = %s, 0, 'hello'", "s = f(t)", "length", "hand_length", 1.2},
    {"module function geo.twice(x)", "local g, s = %s, 0", "s = g.twice(1)", "geo", "hand_geo", 1.2},
    {"user-type pointer peek(o)", "local f, o, s = %s, 0", "s = f(o)", "peek, object",
     "hand_peek, hand_object", 1.2},
    {"global variable read", "local s = 0 %s = 0", "s = VAR", "value", "hand_value", 1.2},
    {"global variable write", "%s = 0", "VAR = i", "value", "hand_value", 1.2},
    {"method call o:m(x)", "local o, s = %s, 0", "s = o:m(1)", "object", "hand_object", 1.5},
    {"member read o.x", "local o, s = %s, 0", "s = o.x", "object", "hand_object", 1.5},
    {"member write o.x = v", "local o = %s", "o.x = i", "object", "hand_object", 1.5},
    /* no goal: the price of marking a deleted object, which later uses of it
       find, against a bare delete */
    {"new, then delete", "local C = %s", "C:new():delete()", "Counter", "hand_class", 0},
};

/* The loop text of a kind for one side; with empty true, the same loop
   whose body does no access. */
static void looptext(char *out, size_t size, const kind &k, const char *name, long n, int empty) {
  char setup[256], body[256];
  const char *var = strstr(k.body, "VAR");
  snprintf(setup, sizeof setup, k.setup, name);
  if (empty) snprintf(body, sizeof body, "s = i");
  else if (var != NULL) snprintf(body, sizeof body, "%.*s%s%s", (int)(var - k.body), k.body, name, var + 3);
  else snprintf(body, sizeof body, "%s", k.body);
  snprintf(out, size, "local s = 0 %s for i = 1, %ld do %s end", setup, n, body);
}

int main(int argc, char **argv) {
  long n = argc > 1 ? atol(argv[1]) : 2000000;
  int missed = 0;
  lua_State *L = lua_open(0);
  lua_baselibopen(L);
  gribo_runtime_bench_open(L);
  hand_open(L);
  if (lua_dostring(L, "object = Counter:new()") != 0) return 1;
  printf("%ld iterations, time per access with the empty loop subtracted\n", n);
  for (const kind &k : kinds) {
    if (argc > 2 && strstr(k.what, argv[2]) == NULL) continue;
    char bound[1024], hand[1024], empty[1024];
    double b = 1e30, h = 1e30, e = 1e30;
    looptext(bound, sizeof bound, k, k.bound, n, 0);
    looptext(hand, sizeof hand, k, k.hand, n, 0);
    looptext(empty, sizeof empty, k, k.hand, n, 1);
    for (int i = 0; i < 5; i++) {
      double t = seconds(L, bound);
      if (t < b) b = t;
      t = seconds(L, hand);
      if (t < h) h = t;
      t = seconds(L, empty);
      if (t < e) e = t;
    }
    double nb = (b - e) / n * 1e9, nh = (h - e) / n * 1e9;
    double ratio = nh > 0 ? nb / nh : 0;
    int ok = k.goal <= 0 || ratio <= k.goal;
    printf("%-30s bound %6.1f ns, hand-written %6.1f ns, ratio %.2f", k.what, nb, nh, ratio);
    if (k.goal > 0) printf(" (goal <= %.1f: %s)", k.goal, ok ? "met" : "missed");
    printf("\n");
    if (!ok) missed = 1;
  }
  lua_dostring(L, "object:delete()");
  lua_close(L);
  return missed;
}
