/*
 * Defines small functions and a Box in namespaces nested both as separate blocks and as
 * outer::inner.
 */
#include "namespaces.h"

namespace shapes {
int twice(int a) { return 2 * a; }
Box::Box(int w) : w_(w) {}
int Box::width() const { return w_; }
// A width of 3 is still SOFT; 4 is LOUD.
tone Box::sound() const { return w_ > 3 ? LOUD : SOFT; }
namespace detail {
int thrice(int a) { return 3 * a; }
}  // namespace detail
}  // namespace shapes

namespace outer::inner {
int four(void) { return 4; }
}  // namespace outer::inner
