/* Objects taken over by a script whose classes bind no destructor: each
   counts itself, so that the script sees the destructors run. */
#ifndef OWNERSHIP_H
#define OWNERSHIP_H

int live_objects();

class Plain {
 public:
  Plain(int v);
  ~Plain();
  int v;
};

class Base {
 public:
  Base();
  virtual ~Base();
  virtual int kind();
};

class Derived : public Base {
 public:
  Derived();
  ~Derived();
  int kind();
};

class Leaf : public Base {
 public:
  ~Leaf();
  int kind();
};

/* Virtual methods, a destructor that is not virtual. */
class Poly {
 public:
  Poly();
  ~Poly();
  virtual int kind();
};

/* Only its own static function deletes it. */
class Guarded {
 public:
  Guarded(int v);
  static void destroy(Guarded *g);
  int v;

 protected:
  ~Guarded();
};

Base *as_base(Derived *d);
Leaf *new_leaf();

#endif
