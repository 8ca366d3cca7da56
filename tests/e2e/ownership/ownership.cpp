#include "ownership.h"

#include <stdio.h>
#include <stdlib.h>

static int live = 0;

/* Constructed first, destroyed last: once the state is closed, every object
   the script took over is gone. */
static struct LiveCheck {
  ~LiveCheck() {
    if (live != 0) {
      printf("FAIL %d objects alive at exit\n", live);
      fflush(stdout);
      _Exit(1);
    }
  }
} live_check;

int live_objects() { return live; }

Plain::Plain(int value) : v(value) { ++live; }

Plain::~Plain() { --live; }

Base::Base() { ++live; }

Base::~Base() { --live; }

int Base::kind() { return 0; }

/* A derived object counts twice: its base part and itself. */
Derived::Derived() { ++live; }

Derived::~Derived() { --live; }

int Derived::kind() { return 1; }

Leaf::~Leaf() {}

int Leaf::kind() { return 2; }

Poly::Poly() { ++live; }

Poly::~Poly() { --live; }

int Poly::kind() { return 3; }

Guarded::Guarded(int value) : v(value) { ++live; }

Guarded::~Guarded() { --live; }

void Guarded::destroy(Guarded *g) { delete g; }

Base *as_base(Derived *d) { return d; }

Leaf *new_leaf() { return new Leaf; }
