/* C structures: copies returned by value, members, member arrays. */
#ifndef STRUCTS_H
#define STRUCTS_H

typedef struct {
  double x;
  double y;
  double c[2];
} Point;

typedef struct {
  Point corner;
  int n;
} Box;

Point make_point(double x, double y);
Box make_box(double x, double y);
double sum(const Point *p);
/* Made with malloc: a script that takes it over frees it. */
Point *new_point(double x, double y);

extern Point points[2];

#endif
