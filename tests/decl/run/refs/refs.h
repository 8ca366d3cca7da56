// Code bound by the refs case: objects passed by reference.
#include "gribo.h"

struct Point {
  double x, y;
};

Point *make(double x, double y);
double getx(const Point &p);
double chain(double d);
double chain(const Point &p);
double later(const char *s);
double later(Point &p);
void reset(Point &p);
