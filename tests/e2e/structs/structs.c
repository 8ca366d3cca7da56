/*
 * Builds Point and Box structures by value, and a Point on the heap.
 */
#include "structs.h"

#include <stdlib.h>

Point points[2];

Point make_point(double x, double y) {
  Point p;
  p.x = x;
  p.y = y;
  /* For (3, 1) the array holds the sum 4 and the difference 2. */
  p.c[0] = x + y;
  p.c[1] = x - y;
  return p;
}

Box make_box(double x, double y) {
  Box b;
  b.corner = make_point(x, y);
  b.n = 2;
  return b;
}

double sum(const Point *p) { return p->x + p->y; }

Point *new_point(double x, double y) {
  Point *p = (Point *)malloc(sizeof(Point));
  if (p != NULL) *p = make_point(x, y);
  /* NULL when malloc failed. */
  return p;
}
