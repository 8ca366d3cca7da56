/* A small geometry library in C++: the library of the bundled example,
   bound by geometry.pkg. */
#ifndef GEO_H
#define GEO_H

#include <stddef.h>

#define GEO_MAX_POINTS 100
#define GEO_VERSION 3
#define GEO_MM_PER_INCH 25.4

enum geo_color { GEO_RED, GEO_GREEN, GEO_BLUE = 4 };
typedef enum { GEO_SQUARE, GEO_ROUND } geo_cap;

/* Distance between two points. */
double geo_dist(double x1, double y1, double x2, double y2);
/* Length of a closed polygon's outline through n points (xs[i], ys[i]). */
double geo_perimeter(int n, const double *xs, const double *ys);
/* Midpoint of a segment, through two results. */
void geo_midpoint(double x1, double y1, double x2, double y2, double *mx, double *my);
/* The name of a color. */
const char *geo_color_name(enum geo_color c);
/* How many times the library was asked for a distance. */
size_t geo_calls(void);

/* A point of the plane. */
class Point {
 public:
  enum { DIMENSIONS = 2 };
  static int live; /* Points alive now */
  double x;
  double y;
  Point(double x = 0, double y = 0);
  Point(const Point &p);
  virtual ~Point();
  double dist(const Point &p) const;
  void move(double dx, double dy);
  Point operator+(const Point &p) const;
  double &operator[](int i); /* 0: x, else y */
};

/* A circle around its centre point. */
class Circle : public Point {
 public:
  double radius;
  Circle(double x, double y, double radius = 1);
  double area() const;
};

#endif
