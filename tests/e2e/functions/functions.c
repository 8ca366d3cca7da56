/*
 * Small C functions that move values across a call in different ways: by value, through pointers,
 * in arrays and as LUA_VALUE. Some share static state, namely a greeting buffer, a call counter
 * and a ring of eight points, so a later call can overwrite what an earlier result points to.
 */
#include <stdio.h>

#include "functions.h"

static int ncalls = 0;
static Point points[8];
static int npoints = 0;
static Point origin = {0, 0};

double add(double a, double b) { return a + b; }
double scaled(double v, double f) { return v * f; }
const char *greet(const char *name) {
  /* One buffer serves all calls, so the next greeting replaces the last; snprintf cuts the text to
     63 characters. */
  static char buffer[64];
  snprintf(buffer, sizeof buffer, "hello, %s", name ? name : "nobody");
  return buffer;
}
bool negate(bool b) { return !b; }
int calls(void) { return ++ncalls; }
void divmod(int a, int b, int *q, int *r) {
  *q = a / b;
  *r = a % b;
}
void twice(double *v) { *v *= 2; }
double sum3(double v[3]) { return v[0] + v[1] + v[2]; }
void scale3(double v[3], double f) {
  int i;
  for (i = 0; i < 3; i++) v[i] *= f;
}
double sumn(int n, const double *v) {
  double s = 0;
  int i;
  for (i = 0; i < n; i++) s += v[i];
  return s;
}
void negn(int n, double *v) {
  int i;
  for (i = 0; i < n; i++) v[i] = -v[i];
}
LUA_VALUE pick(int second, LUA_VALUE a, LUA_VALUE b) { return second ? b : a; }
double after_value(LUA_VALUE v, double x) {
  (void)v;
  return x;
}
Point *new_point(double x, double y) {
  /* The ninth call reuses the first slot, since 8 % 8 is 0, and changes what the first pointer
     shows. */
  Point *p = &points[npoints++ % 8];
  p->x = x;
  p->y = y;
  return p;
}
double point_x(const Point *p) { return p ? p->x : -1; }
double norm1(Point p) { return (p.x < 0 ? -p.x : p.x) + (p.y < 0 ? -p.y : p.y); }
/* Replaces the caller's pointer: a non-null one becomes &origin, a null one a new point (9, 9). */
void swap_point(Point **p) { *p = *p ? &origin : new_point(9, 9); }
Point *origin_point(void) { return &origin; }
int over_int(int a) { return a; }
int over_string(const char *s) { return s ? 100 : -100; }
int over_pair(double a, double b) { return (int)(a * 10 + b); }
