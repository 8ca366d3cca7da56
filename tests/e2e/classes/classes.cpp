/*
 * Shape's constructors raise live and made, its destructor lowers live, and assignment touches
 * neither. Derived classes construct through Shape, so a Rect or Square counts once. A static
 * checker, defined ahead of the global shapes, ends the process with status 1 if live is not zero
 * at exit.
 */
#include "classes.h"

#include <stdio.h>
#include <stdlib.h>

/* Constructed first, destroyed last: once the state is closed and the
   library's own objects are gone, no Shape may remain. */
static struct LiveCheck {
  ~LiveCheck() {
    if (Shape::live != 0) {
      printf("FAIL %d shapes alive at exit\n", Shape::live);
      // _Exit need not flush stdio, so the message is flushed first.
      fflush(stdout);
      _Exit(1);
    }
  }
} live_check;

int Shape::live = 0;
int Shape::made = 0;

Shape::Shape(int i) : id(i), ids{i, i + 1} {
  cells[0] = cells[1] = cells[2] = 0;
  live++;
  made++;
}

Shape::Shape(const Shape &s) : id(s.id), ids{s.ids[0], s.ids[1]} {
  for (int i = 0; i < 3; i++) cells[i] = s.cells[i];
  live++;
  made++;
}

Shape::~Shape() { live--; }

double Shape::area() const { return 0; }

// area is virtual: Rect(2, 3) gives 6 and "solid", a plain Shape gives 0 and "flat".
const char *Shape::kind() const { return area() > 0 ? "solid" : "flat"; }

int Shape::next_id(int step) const { return id + step; }

Rect::Rect(double w_, double h_) : Shape(1), w(w_), h(h_) {}

Rect::Rect(const char *, double side) : Shape(2), w(side), h(side) {}

double Rect::area() const { return w * h; }

// The result is a new Rect with id 1, whatever ids the operands have.
Rect Rect::operator+(const Rect &r) const { return Rect(w + r.w, h + r.h); }

Rect Rect::operator-(const Rect &r) const { return Rect(w - r.w, h - r.h); }

Rect Rect::operator*(double f) const { return Rect(w * f, h * f); }

Rect Rect::operator/(double f) const { return Rect(w / f, h / f); }

bool Rect::operator<(const Rect &r) const { return area() < r.area(); }

// Index 1 selects w and every other index h.
double &Rect::operator[](int i) { return i == 1 ? w : h; }

Rect Rect::scaled(double f) const { return *this * f; }

Square::Square(double s) : Rect(s, s) {}

double Square::side() const { return w; }

Frame::Frame() : border(1, 1) {
  // The temporary raises made for good but live only until the statement ends.
  panes[0] = Rect(2, 2);
  panes[1] = Rect(3, 3);
}

Frame make_frame() { return Frame(); }

double area_of(const Shape &s) { return s.area(); }

Rect make_rect(double w, double h) { return Rect(w, h); }

Square make_square(double side) { return Square(side); }

static Rect fixed_shapes[2] = {Rect(2, 3), Rect(4, 5)};

Shape *shape_at(int i) { return &fixed_shapes[i]; }

int live_shapes() { return Shape::live; }

Rect rects[2];
double weights[3] = {0.5, 1.5, 2.5};
const int primes[3] = {2, 3, 5};
