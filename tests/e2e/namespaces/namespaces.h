// Declarations inside C++ namespaces, nested both ways.
#ifndef NAMESPACES_H
#define NAMESPACES_H

namespace shapes {
enum tone { SOFT = 1, LOUD = 5 };
int twice(int a);
class Box {
 public:
  Box(int w);
  int width() const;
  tone sound() const;

 private:
  int w_;
};
namespace detail {
int thrice(int a);
}
}  // namespace shapes

namespace outer::inner {
int four(void);
}

#endif
