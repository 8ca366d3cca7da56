#ifndef MODULE_H
#define MODULE_H

/* Objects that count themselves, so that a script can see from the C++
   side when the library deletes one. */
class Shape {
 public:
  Shape(int sides = 1);
  virtual ~Shape();
  int sides;
  virtual int kind();
  int area();
};

class Square : public Shape {
 public:
  Square();
  int kind();
  int diagonal();
};

class Other {
 public:
  int mark;
};

int live_shapes();
int deleted_shapes();
Shape *new_shape(int sides);
Square *new_square();
const Shape *const_shape(Shape *s);
void *as_pointer(Shape *s);
int sides_of(Shape *s);
Other *other_object();
#endif
