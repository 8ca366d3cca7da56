/*
 * Global variables of several types, some of them const, and a static ring of four points.
 */
#include "variables.h"

double scale = 1.5;
const int limit = 10;
const char *title = "gribo";
int counter = 0;
bool flag = false;
Point origin = {1, 2};
Point *current = 0;
double level = 3;
const int version = 4;
int shared = 5;

static Point points[4];
static int npoints = 0;

Point *make_point(double x, double y) {
  /* The fifth call reuses the first slot, since 4 % 4 is 0. */
  Point *p = &points[npoints++ % 4];
  p->x = x;
  p->y = y;
  return p;
}
double point_x(const Point *p) { return p ? p->x : -1; }
