#include "module.h"

#include <set>

static int live = 0;
static int deleted = 0;

/* Shapes that the script does not own are deleted at exit, after the
   state is closed, so that leak checks see only what the library lost. */
static std::set<Shape *> alive;
static struct Survivors {
  ~Survivors() {
    while (!alive.empty()) delete *alive.begin();
  }
} survivors;

Shape::Shape(int s) : sides(s) {
  live++;
  alive.insert(this);
}
Shape::~Shape() {
  live--;
  deleted++;
  alive.erase(this);
}
int Shape::kind() { return 1; }
int Shape::area() { return sides * 10; }

Square::Square() : Shape(4) {}
int Square::kind() { return 4; }
int Square::diagonal() { return 14; }

int live_shapes() { return live; }
int deleted_shapes() { return deleted; }
Shape *new_shape(int sides) { return new Shape(sides); }
Square *new_square() { return new Square(); }
const Shape *const_shape(Shape *s) { return s; }
void *as_pointer(Shape *s) { return s; }
int sides_of(Shape *s) { return s ? s->sides : -1; }

static Other the_other = {7};
Other *other_object() { return &the_other; }
