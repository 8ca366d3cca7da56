/*
** runtime_bench.c -- cost of the generated wrapper and of a bound global
** variable, measured beside hand-written equivalents in one run.
** usage: gribo_bench_runtime [iterations]   (default 1000000)
*/
#include "bench_compare.h"
#include "lualib.h"
#include "runtime_bench.h"

/* Runs three pairs of loops in one Lua state: the bound add against hand_add, then reads and
   writes of the bound C variable value against plain, an ordinary Lua global. The setup in main
   has to come first, because bench_compare ends the program when a script fails. */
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
  lua_State* L = lua_open(0);
  lua_baselibopen(L);
  gribo_runtime_bench_open(L);
  lua_register(L, "hand_add", hand_add);
  /* plain must hold a number before the read loop, as adding nil to s would stop the script. */
  lua_pushnumber(L, 0);
  lua_setglobal(L, "plain");
  printf("%ld iterations\n", n);

  bench_compare(L, "call add(a, b)", n,
                "local f, s = add, 0 for i = 1, %ld do s = f(s, 1) end",
                "local f, s = hand_add, 0 for i = 1, %ld do s = f(s, 1) end", 1.3);

  bench_compare(L, "read global variable", n,
                "local s = 0 for i = 1, %ld do s = s + value end",
                "local s = 0 for i = 1, %ld do s = s + plain end", 0);

  bench_compare(L, "write global variable", n,
                "for i = 1, %ld do value = i end",
                "for i = 1, %ld do plain = i end", 0);

  lua_close(L);
  return 0;
}
