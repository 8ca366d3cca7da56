/* A small geometry library: the C side of the bundled example package
   geometry.pkg. */
#ifndef GEO_H
#define GEO_H

#include <stddef.h>

#define GEO_MAX_POINTS 100
#define GEO_VERSION 3
#define GEO_MM_PER_INCH 25.4

enum geo_color { GEO_RED, GEO_GREEN, GEO_BLUE = 4 };
typedef enum { GEO_SQUARE, GEO_ROUND } geo_cap;

/* A point of the drawing area. */
typedef struct { double x; double y; } geo_point;

#ifdef __cplusplus
extern "C" {
#endif

/* Distance between two points. */
double geo_dist (double x1, double y1, double x2, double y2);
/* Length of a closed polygon's outline through n points (xs[i], ys[i]). */
double geo_perimeter (int n, const double* xs, const double* ys);
/* Midpoint of a segment, through two results. */
void geo_midpoint (double x1, double y1, double x2, double y2, double* mx, double* my);
/* The name of a color. */
const char* geo_color_name (enum geo_color c);
/* A point, returned by value. */
geo_point geo_point_at (double x, double y);
/* Moves a point in place. */
void geo_point_move (geo_point* p, double dx, double dy);
/* Distance between two points. */
double geo_point_dist (const geo_point* a, const geo_point* b);
/* How many times the library was asked for a distance. */
size_t geo_calls (void);

#ifdef __cplusplus
}
#endif

#endif
