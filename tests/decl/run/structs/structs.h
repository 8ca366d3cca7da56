/* Code bound by the structs case: C structures, by value, by pointer and
   in arrays. */
#include "gribo.h"

typedef struct Pair {
  int a;
  int b;
  double w[2];
} Pair;
typedef struct {
  int w;
  const int h;
} Size;
typedef struct Span {
  Pair ends[2];
  Pair *last;
} Span;

extern Pair pairs[2];
extern Pair *ppairs[2];
extern const Size sizes[1];

Pair make_pair(int a, int b);
int pair_sum(Pair p);
void swap_pair(Pair *p);
void set_pair(Pair *p, int a, int b);
Span make_span(void);
void double_all(Pair v[2]);
