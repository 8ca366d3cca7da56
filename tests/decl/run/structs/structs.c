/*
 * make_pair copies a and b into w as doubles; the functions that later change a or b leave w as it
 * was.
 */
#include "structs.h"

Pair pairs[2];
Pair *ppairs[2] = {&pairs[0], &pairs[1]};
const Size sizes[1] = {{3, 4}};

Pair make_pair(int a, int b) {
  Pair p;
  p.a = a;
  p.b = b;
  p.w[0] = a;
  p.w[1] = b;
  return p;
}

int pair_sum(Pair p) { return p.a + p.b; }

void swap_pair(Pair *p) {
  int t = p->a;
  p->a = p->b;
  p->b = t;
}

void set_pair(Pair *p, int a, int b) {
  p->a = a;
  p->b = b;
}

Span make_span(void) {
  Span s;
  s.ends[0] = make_pair(1, 2);
  s.ends[1] = make_pair(3, 4);
  /* Points at the global pairs[1], not at ends[1]. */
  s.last = &pairs[1];
  return s;
}

void double_all(Pair v[2]) {
  int i;
  for (i = 0; i < 2; i++) {
    v[i].a *= 2;
    v[i].b *= 2;
  }
}
