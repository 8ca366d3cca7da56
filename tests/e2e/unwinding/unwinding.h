#ifndef UNWINDING_H
#define UNWINDING_H
#include <cstddef>
#include <new>
#include <string>

/* An object that counts its live instances and owns heap memory, so that a
   skipped destructor shows as a count and as a leak. Its single copies
   (new with std::nothrow, as the binding makes them) fail once
   copies_fail is set. */
class Tally {
 public:
  static int live;
  static bool copies_fail;
  int n;
  std::string label;
  Tally(int n = 0);
  Tally(const Tally &t);
  ~Tally();
  Tally &operator=(const Tally &t);
  int plus(Tally v[2]);
  static void *operator new(std::size_t size);
  static void *operator new(std::size_t size, const std::nothrow_t &) noexcept;
  static void operator delete(void *p) noexcept;
  static void operator delete(void *p, const std::nothrow_t &) noexcept;
};

Tally tally_of(int n);
int total(Tally v[3]);
void bump(Tally v[2]);
int count_of(int k, Tally v[]);
void refuse_tally_copies(bool on);
void publish_null_tally(void);
#endif
