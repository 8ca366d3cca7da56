/*
** bench_compare.h -- timing of two scripts side by side in one state: the
** best of a few alternating runs of each, printed with their ratio.
*/
#ifndef BENCH_COMPARE_H
#define BENCH_COMPARE_H

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "gribo.h"

static double bench_seconds (lua_State* L, const char* code)
{
  clock_t start = clock();
  if (lua_dostring(L, code) != 0)
  {
    fprintf(stderr, "benchmark script failed: %s\n", code);
    exit(1);
  }
  return (double) (clock() - start) / CLOCKS_PER_SEC;
}

/* Runs the scripts bound and plain, formats with one %ld for n, and prints
   both times and the ratio bound / plain, and the goal when there is one
   (goal > 0); returns the ratio. */
static double bench_compare (lua_State* L, const char* what, long n, const char* boundf, const char* plainf,
                             double goal)
{
  char bound[512], plain[512];
  double b = 1e30, p = 1e30;
  int i;
  snprintf(bound, sizeof bound, boundf, n);
  snprintf(plain, sizeof plain, plainf, n);
  for (i = 0; i < 5; i++)
  {
    double t = bench_seconds(L, bound);
    if (t < b) b = t;
    t = bench_seconds(L, plain);
    if (t < p) p = t;
  }
  printf("%-28s bound %.3f s, hand-written %.3f s, ratio %.2f", what, b, p, b / p);
  if (goal > 0)
    printf(" (goal <= %.1f: %s)", goal, b / p <= goal ? "met" : "missed");
  printf("\n");
  return b / p;
}

#endif
