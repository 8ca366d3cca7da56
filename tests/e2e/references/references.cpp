/*
 * Functions that read or change their arguments through references, over a static array of three
 * points.
 */
#include "references.h"

static Point points[3] = {{1, 2}, {3, 4}, {5, 6}};

void triple(double &v) { v *= 3; }
double sum(const Point &p) { return p.x + p.y; }
// Steps the caller's own pointer and wraps from the last point to the first.
void next_point(Point *&p) { p = p == &points[2] ? &points[0] : p + 1; }
Point *point_at(int i) { return &points[i]; }
