/*
** runtime_bench.c -- cost of the generated wrapper and of a bound global
** variable, measured beside hand-written equivalents in one run.
** usage: gribo_bench_runtime [iterations]   (default 1000000)
*/
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "gribo.h"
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

static double seconds (lua_State* L, const char* code)
{
  clock_t start = clock();
  if (lua_dostring(L, code) != 0)
  {
    fprintf(stderr, "benchmark script failed: %s\n", code);
    exit(1);
  }
  return (double) (clock() - start) / CLOCKS_PER_SEC;
}

/* Best of a few alternating runs of the two scripts; returns the ratio. */
static double compare (lua_State* L, const char* what, const char* bound, const char* plain, double goal)
{
  double b = 1e30, p = 1e30;
  int i;
  for (i = 0; i < 5; i++)
  {
    double t = seconds(L, bound);
    if (t < b) b = t;
    t = seconds(L, plain);
    if (t < p) p = t;
  }
  printf("%-24s bound %.3f s, hand-written %.3f s, ratio %.2f", what, b, p, b / p);
  if (goal > 0)
    printf(" (goal <= %.1f: %s)", goal, b / p <= goal ? "met" : "missed");
  printf("\n");
  return b / p;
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
  compare(L, "call add(a, b)", bound, plain, 1.3);

  snprintf(bound, sizeof bound, "local s = 0 for i = 1, %ld do s = s + value end", n);
  snprintf(plain, sizeof plain, "local s = 0 for i = 1, %ld do s = s + plain end", n);
  compare(L, "read global variable", bound, plain, 0);

  snprintf(bound, sizeof bound, "for i = 1, %ld do value = i end", n);
  snprintf(plain, sizeof plain, "for i = 1, %ld do plain = i end", n);
  compare(L, "write global variable", bound, plain, 0);

  lua_close(L);
  return 0;
}
