/*
 * Declares the C functions and the Point they share, with bool taken from stdbool.h so that the
 * header compiles as C.
 */
#ifndef FUNCTIONS_H
#define FUNCTIONS_H
#include <stdbool.h>

#include "gribo.h"

typedef struct Point {
  double x, y;
} Point;

double add(double a, double b);
double scaled(double v, double f);
const char *greet(const char *name);
bool negate(bool b);
int calls(void);
/* The results come back through q and r; b must not be zero. */
void divmod(int a, int b, int *q, int *r);
void twice(double *v);
double sum3(double v[3]);
void scale3(double v[3], double f);
/* The length is given apart from the array, so v must hold at least n elements. */
double sumn(int n, const double *v);
void negn(int n, double *v);
LUA_VALUE pick(int second, LUA_VALUE a, LUA_VALUE b);
double after_value(LUA_VALUE v, double x);
Point *new_point(double x, double y);
double point_x(const Point *p);
double norm1(Point p);
void swap_point(Point **p);
Point *origin_point(void);
int over_int(int a);
int over_string(const char *s);
int over_pair(double a, double b);
#endif
