/* What the runtime benchmark binds: functions, a module function, a global
   variable and an object with one member and one method. */
#include <string.h>

struct Counter {
  double x;
  Counter() : x(0) {}
  double m(double v) { return x + v; }
};

inline double add(double a, double b) { return a + b; }
inline double length(const char *s) { return (double)strlen(s); }
inline double twice(double v) { return 2 * v; }
inline double peek(Counter *c) { return c->x; }
extern double value;
