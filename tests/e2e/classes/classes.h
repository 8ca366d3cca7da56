/* A small class library: shapes with a base chain, virtual methods, static
   members, overloaded constructors, operators and arrays. Every Shape
   counts itself in Shape::live. */
#ifndef CLASSES_H
#define CLASSES_H

class Shape {
 public:
  static int live;
  static int made;
  int id;
  double cells[3];
  int ids[2]; /* read-only for scripts */
  Shape(int id = 0);
  Shape(const Shape &s);
  Shape &operator=(const Shape &s) = default;
  virtual ~Shape();
  virtual double area() const;
  const char *kind() const;
  int next_id(int step = 1) const;
};

class Rect : public Shape {
 public:
  double w;
  double h;
  Rect(const char *square, double side);
  Rect(double w = 1, double h = 1);
  double area() const;
  Rect operator+(const Rect &r) const;
  Rect operator-(const Rect &r) const;
  Rect operator*(double f) const;
  Rect operator/(double f) const;
  bool operator<(const Rect &r) const;
  double &operator[](int i);
  Rect scaled(double f) const;
};

class Square : public Rect {
 public:
  Square(double side);
  double side() const;
};

/* A class without operators, destructor or members of its own. */
class Tag : public Shape {};

/* Objects held inside another one. */
class Frame {
 public:
  Rect border;
  Rect panes[2];
  Frame();
};

double area_of(const Shape &s);
Frame make_frame();
Rect make_rect(double w, double h);
Square make_square(double side);
Shape *shape_at(int i);
int live_shapes();

extern Rect rects[2];
extern double weights[3];
extern const int primes[3];

#endif
