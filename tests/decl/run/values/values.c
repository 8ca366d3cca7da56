/*
 * Passes points, arrays and pointers in and out. make reuses a static ring of eight slots, so a
 * ninth call overwrites the first, while find and label return pointers into static tables, or
 * NULL outside them.
 */
#include "values.h"

Point here;
Point *current;

static Point pool[8];
static int used;

Point *make(double x, double y) {
  Point *p = &pool[used++ % 8];
  p->x = x;
  p->y = y;
  return p;
}

double byval(Point p) { return p.x + p.y; }
double byptr(Point *p) { return p ? p->x : -1; }
double sumx(Point v[2]) { return v[0].x + v[1].x; }

double total(int n, double *v) {
  double s = 0;
  int i;
  for (i = 0; i < n; i++) s += v[i];
  return s;
}

double two(int n, double *a, double *b) { return total(n, a) + total(n, b); }

void twice(double v[3]) {
  int i;
  for (i = 0; i < 3; i++) v[i] *= 2;
}

double csum(const double v[3]) { return v[0] + v[1] + v[2]; }

static int numbers[3] = {10, 20, 30};
int *find(int k) { return k >= 0 && k < 3 ? &numbers[k] : NULL; }

static const char *names[2] = {"zero", "one"};
const char **label(int k) { return k >= 0 && k < 2 ? &names[k] : NULL; }

LUA_VALUE pick(LUA_VALUE a, LUA_VALUE *b) {
  *b = a;
  return a;
}

/* The cast truncates toward zero: -2.5 gives whole -2 and frac -0.5. */
void split(double v, double *whole, double *frac) {
  *whole = (double)(long)v;
  *frac = v - *whole;
}
