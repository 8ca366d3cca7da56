/*
 * Declares a Point and functions that take references to a number, a Point or a pointer.
 */
#ifndef REFERENCES_H
#define REFERENCES_H

struct Point {
  double x, y;
};

void triple(double &v);
double sum(const Point &p);
void next_point(Point *&p);
Point *point_at(int i);
#endif
