/*
 * Declares the variables, writable and const, and two functions over Point.
 */
#ifndef VARIABLES_H
#define VARIABLES_H
#include <stdbool.h>

typedef struct Point {
  double x, y;
} Point;

extern double scale;
extern const int limit;
/* The characters are const but the pointer is not, so title itself can be set to another string. */
extern const char *title;
extern int counter;
extern bool flag;
extern Point origin;
extern Point *current;
extern double level;
extern const int version;
extern int shared;

Point *make_point(double x, double y);
double point_x(const Point *p);
#endif
