/*
** runtime_bench.c -- cost of the generated wrapper and of a bound global
** variable, measured beside hand-written equivalents in one run.
** usage: gribo_bench_runtime [iterations]   (default 1000000)
*/
#include "bench_compare.h"
#include "lualib.h"
#include "runtime_bench.h"

int gribo_runtime_bench_open (lua_State* gribo_S);

double value = 0;

double add (double a, double b)
{
  return a + b;
}

static int hand_add (lua_State* L)
{
  lua_pushnumber(L, add(lua_tonumber(L, 1), lua_tonumber(L, 2)));
  return 1;
}

int main (int argc, char** argv)
{
  long n = argc > 1 ? atol(argv[1]) : 1000000;
  char bound[256], plain[256];
  lua_State* L = lua_open(0);
  lua_baselibopen(L);
  gribo_runtime_bench_open(L);
  lua_register(L, "hand_add", hand_add);
  lua_pushnumber(L, 0);
  lua_setglobal(L, "plain");
  printf("%ld iterations\n", n);

  snprintf(bound, sizeof bound, "local f, s = add, 0 for i = 1, %ld do s = f(s, 1) end", n);
  snprintf(plain, sizeof plain, "local f, s = hand_add, 0 for i = 1, %ld do s = f(s, 1) end", n);
  bench_compare(L, "call add(a, b)", bound, plain, 1.3);

  snprintf(bound, sizeof bound, "local s = 0 for i = 1, %ld do s = s + value end", n);
  snprintf(plain, sizeof plain, "local s = 0 for i = 1, %ld do s = s + plain end", n);
  bench_compare(L, "read global variable", bound, plain, 0);

  snprintf(bound, sizeof bound, "for i = 1, %ld do value = i end", n);
  snprintf(plain, sizeof plain, "for i = 1, %ld do plain = i end", n);
  bench_compare(L, "write global variable", bound, plain, 0);

  lua_close(L);
  return 0;
}
