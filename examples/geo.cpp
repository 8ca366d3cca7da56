/* The geometry library of the bundled example. */
#include <math.h>

#include "geo.h"

// Plane geometry as free functions and as the classes Point and Circle. Point::dist and
// geo_perimeter both go through geo_dist, which raises the shared call count, while the
// constructors and destructor of Point keep live in step.
static size_t calls;

double geo_dist(double x1, double y1, double x2, double y2) {
  calls++;
  return sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

double geo_perimeter(int n, const double *xs, const double *ys) {
  double sum = 0;
  for (int i = 0; i < n; i++) sum += geo_dist(xs[i], ys[i], xs[(i + 1) % n], ys[(i + 1) % n]);
  return sum;
}

void geo_midpoint(double x1, double y1, double x2, double y2, double *mx, double *my) {
  *mx = (x1 + x2) / 2;
  *my = (y1 + y2) / 2;
}

const char *geo_color_name(enum geo_color c) {
  switch (c) {
    case GEO_RED: return "red";
    case GEO_GREEN: return "green";
    case GEO_BLUE: return "blue";
  }
  return "unknown";
}

size_t geo_calls(void) { return calls; }

int Point::live = 0;

Point::Point(double x, double y) : x(x), y(y) { live++; }

// Copies must count too, because the destructor lowers live for each of them.
Point::Point(const Point &p) : x(p.x), y(p.y) { live++; }

Point::~Point() { live--; }

double Point::dist(const Point &p) const { return geo_dist(x, y, p.x, p.y); }

void Point::move(double dx, double dy) {
  x += dx;
  y += dy;
}

Point Point::operator+(const Point &p) const { return Point(x + p.x, y + p.y); }

// Returns a reference, so p[0] = 5 changes x; the indexes 1, 2 and -1 all reach y.
double &Point::operator[](int i) { return i == 0 ? x : y; }

Circle::Circle(double x, double y, double radius) : Point(x, y), radius(radius) {}

double Circle::area() const {
  const double pi = 3.14159265358979323846;
  return pi * radius * radius;
}
