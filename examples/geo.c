/* The geometry library of the bundled example. */
#include <math.h>

#include "geo.h"

/* Plane geometry on plain coordinates and geo_point values, where every distance, polygon edges
   included, goes through geo_dist and so raises the count that geo_calls returns. */
static size_t calls;

double geo_dist (double x1, double y1, double x2, double y2)
{
  calls++;
  return sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

double geo_perimeter (int n, const double* xs, const double* ys)
{
  double sum = 0;
  int i;
  /* The modulo joins the last point to the first: with n = 3 the edges are 0-1, 1-2 and 2-0. With
     n = 0 the loop never runs and the sum stays 0. */
  for (i = 0; i < n; i++)
    sum += geo_dist(xs[i], ys[i], xs[(i + 1) % n], ys[(i + 1) % n]);
  return sum;
}

void geo_midpoint (double x1, double y1, double x2, double y2, double* mx, double* my)
{
  *mx = (x1 + x2) / 2;
  *my = (y1 + y2) / 2;
}

const char* geo_color_name (enum geo_color c)
{
  switch (c)
  {
    case GEO_RED: return "red";
    case GEO_GREEN: return "green";
    case GEO_BLUE: return "blue";
  }
  return "unknown";
}

geo_point geo_point_at (double x, double y)
{
  geo_point p;
  p.x = x;
  p.y = y;
  return p;
}

void geo_point_move (geo_point* p, double dx, double dy)
{
  p->x += dx;
  p->y += dy;
}

double geo_point_dist (const geo_point* a, const geo_point* b)
{
  return geo_dist(a->x, a->y, b->x, b->y);
}

size_t geo_calls (void)
{
  return calls;
}
