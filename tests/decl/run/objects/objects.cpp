/*
 * Both Point constructors raise Point::live and the destructor lowers it, so temporaries made by
 * the arithmetic operators cancel out. The index operators all count from 1. In a Point, x, y and
 * the array c are separate storage, so writing through one leaves the other unchanged.
 */
#include "objects.h"

int Point::live = 0;
const int Point::dims = 2;
double Point::s[3] = {1, 2, 3};

Point::Point(double x, double y) : x(x), y(y), c{x, y} { live++; }
Point::Point(const Point &p) : x(p.x), y(p.y), c{p.c[0], p.c[1]} { live++; }
Point::~Point() { live--; }
// The sum of the coordinates, so (3, 4) gives 7; operator< and dist build on it, and it can be
// negative.
double Point::length() const { return x + y; }
Point Point::add(const Point &p) const { return Point(x + p.x, y + p.y); }
Point &Point::me() { return *this; }
Point *Point::origin() {
  // Constructed on the first call and kept until exit, so it adds one to live from then on.
  static Point o;
  return &o;
}
Point Point::unit() { return Point(1, 1); }
Point Point::operator+(const Point &p) const { return add(p); }
Point Point::operator-(const Point &p) const { return Point(x - p.x, y - p.y); }
Point Point::operator*(double f) const { return Point(x * f, y * f); }
Point Point::operator/(double f) const { return Point(x / f, y / f); }
bool Point::operator<(const Point &p) const { return length() < p.length(); }
double &Point::operator[](int i) { return c[i - 1]; }

Row::Row() : v{5, 6}, ids{1, 2} {}
double Row::operator[](int i) const { return v[i - 1]; }
const double &CRow::operator[](int i) const { return v[i - 1]; }

// The trailing () zeroes both doubles.
Ref::Ref() : d(new double[2]()) {}
Ref::~Ref() { delete[] d; }
double &Ref::operator[](int i) const { return d[i - 1]; }

// refs points into this box's own corners, with a null last slot.
Box::Box() : refs{&corners[0], &corners[1], 0}, fixed{Point(7, 8)} {}
Point &Box::operator[](int i) { return corners[i - 1]; }

Outer::Inner::Inner() : k(4) {}
Outer::Outer() : n(3) {}
Outer::count_t Outer::get(const Inner &i) const { return n + i.k; }
Setting::Setting() : level(9) {}

Point table[2];
Point *ptable[N] = {&table[0], &table[1], 0};
const int primes[4] = {2, 3, 5, 7};
double grid[10];

Point mid(const Point &a, const Point &b) { return (a + b) / 2; }
double dist(Point p, Point *q) { return (p - *q).length(); }
void scale(Point *pts[2], double f) {
  for (int i = 0; i < 2; i++) {
    pts[i]->x *= f;
    pts[i]->y *= f;
  }
}
int live_points() { return Point::live; }
const Point &first() { return table[0]; }
const Point corner() { return Point(2, 3); }
