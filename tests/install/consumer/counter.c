/*
 * Steps and resets one static count; sums are independent of it.
 */
#include "counter.h"

static int value;

int counter_next(void) { return ++value; }

size_t counter_total(int upto) {
  size_t sum = 0;
  int i;
  /* An upto below 1 gives 0; 4 gives 10. */
  for (i = 1; i <= upto; i++) sum += (size_t)i;
  return sum;
}

int counter_reset(int to) {
  int old = value;
  value = to;
  return old;
}
