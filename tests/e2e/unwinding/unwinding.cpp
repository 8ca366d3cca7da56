/*
 * A class that counts its live objects, with functions that take it by value and in arrays. A
 * switch makes its nothrow allocation fail while plain new goes on working, so a caller can be
 * tested for running destructors and for coping with a failed copy.
 */
#include "unwinding.h"

#include <cstdlib>

#include "gribo.h"

extern lua_State *e2e_state;

int Tally::live = 0;
bool Tally::copies_fail = false;

Tally::Tally(int n) : n(n), label("a label too long for the string itself") { live++; }
Tally::Tally(const Tally &t) : n(t.n), label(t.label) { live++; }
Tally::~Tally() { live--; }

// Leaves live alone, since assignment neither makes nor removes an object.
Tally &Tally::operator=(const Tally &t) {
  n = t.n;
  label = t.label;
  return *this;
}

int Tally::plus(Tally v[2]) { return n + v[0].n + v[1].n; }

void *Tally::operator new(std::size_t size) { return ::operator new(size); }

void *Tally::operator new(std::size_t size, const std::nothrow_t &) noexcept {
  // A null result here makes new (std::nothrow) give nullptr without running the constructor, so
  // live does not change.
  if (copies_fail) return nullptr;
  return ::operator new(size, std::nothrow);
}

void Tally::operator delete(void *p) noexcept { ::operator delete(p); }
// Runs when a constructor throws inside new (std::nothrow); without this matching form the memory
// would not be freed.
void Tally::operator delete(void *p, const std::nothrow_t &) noexcept { ::operator delete(p); }

Tally tally_of(int n) { return Tally(n); }

int total(Tally v[3]) { return v[0].n + v[1].n + v[2].n; }

void bump(Tally v[2]) {
  v[0].n++;
  v[1].n++;
}

int count_of(int k, Tally v[]) {
  int s = 0;
  for (int i = 0; i < k; i++) s += v[i].n;
  return s;
}

void refuse_tally_copies(bool on) { Tally::copies_fail = on; }

/* A Tally userdata that holds no object, as the global null_tally. */
void publish_null_tally(void) {
  lua_pushusertag(e2e_state, NULL, gribo_tag(e2e_state, "Tally"));
  lua_setglobal(e2e_state, "null_tally");
}
