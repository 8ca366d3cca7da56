/* Code bound by the values case: objects by value and by pointer, arrays,
   returned values, stack positions and pointer results. */
#include "gribo.h"

typedef struct Point {
  double x, y;
} Point;

Point *make(double x, double y);
double byval(Point p);
double byptr(Point *p);
double sumx(Point v[2]);
double total(int n, double *v);
double two(int n, double *a, double *b);
void twice(double v[3]);
double csum(const double v[3]);
int *find(int k);
const char **label(int k);
LUA_VALUE pick(LUA_VALUE a, LUA_VALUE *b);
void split(double v, double *whole, double *frac);

extern Point here;
extern Point *current;
