// Code bound by the objects case: a small class library using every form
// of class member, operator and array that packages bind.
#include "gribo.h"

#define N 3

class Point {
 public:
  enum { ORIGIN, UNIT };
  static int live;
  static const int dims;
  static double s[3];
  double x, y;
  double c[2];

  Point(double x = 0, double y = 0);
  Point(const Point &p);
  Point &operator=(const Point &p) = default;
  ~Point();
  double length() const;
  Point add(const Point &p) const;
  Point &me();
  static Point *origin();
  static Point unit();

  Point operator+(const Point &p) const;
  Point operator-(const Point &p) const;
  Point operator*(double f) const;
  Point operator/(double f) const;
  bool operator<(const Point &p) const;
  double &operator[](int i);
};

// Read-only element access in three spellings.
class Row {
 public:
  double v[2];
  const int ids[2];
  Row();
  double operator[](int i) const;
};

class CRow : public Row {
 public:
  const double &operator[](int i) const;
};

// Elements assignable through a const operator.
class Ref {
 public:
  double *d;
  Ref();
  ~Ref();
  double &operator[](int i) const;
};

class Box {
 public:
  Point corners[2];
  Point *refs[N];
  const Point fixed[1];
  Box();
  Point &operator[](int i);
};

// A nested class and a class typedef, named plainly by the package.
class Outer {
 public:
  typedef unsigned int count_t;
  class Inner {
   public:
    count_t k;
    Inner();
  };
  count_t n;
  Inner inner;
  Outer();
  count_t get(const Inner &i) const;
};

class Setting {
 public:
  int level;
  Setting();
};

extern Point table[2];
extern Point *ptable[N];
extern const int primes[4];
extern double grid[10];

Point mid(const Point &a, const Point &b);
double dist(Point p, Point *q);
void scale(Point *pts[2], double f);
const Point &first();
const Point corner();
int live_points();
