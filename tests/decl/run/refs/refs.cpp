/*
 * Points come from a static ring of eight slots, so the ninth make call overwrites and returns the
 * first slot.
 */
#include "refs.h"

static Point pool[8];
static int used;

Point *make(double x, double y) {
  Point *p = &pool[used++ % 8];
  p->x = x;
  p->y = y;
  return p;
}

double getx(const Point &p) { return p.x; }
double chain(double d) { return d; }
double chain(const Point &p) { return p.x; }
double later(const char *s) { return s ? 1 : -1; }
double later(Point &p) { return p.y; }
void reset(Point &p) { p.x = p.y = 0; }
