// Values and heap objects of the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lua.h"

namespace eng {

// Value type codes; the first six equal the public LUA_T* codes.
enum : uint8_t {
  T_USERDATA = LUA_TUSERDATA,
  T_NIL = LUA_TNIL,
  T_NUMBER = LUA_TNUMBER,
  T_STRING = LUA_TSTRING,
  T_TABLE = LUA_TTABLE,
  T_FUNCTION = LUA_TFUNCTION,
  T_PROTO = 6,    // only as a heap object kind
  T_DEADKEY = 7,  // table key whose object was collected
};

// The collector finds tables, closures and prototypes through its list of
// them (lua_State::allgc), strings through the string table and userdata
// through theirs, so a heap object holds no link of its own.
struct GCObject {
  uint8_t kind;
  uint8_t marked;
  // Fields of strings, kept in the room the header's alignment leaves so
  // that a string's header takes 16 bytes.
  uint8_t reserved;  // lexer: index of the reserved word + 1, or 0
  uint32_t hash;
};

enum : uint8_t { GC_WHITE = 0, GC_BLACK = 1, GC_FIXED = 2 };

struct TString;
struct Table;
struct Closure;
struct Udata;
struct Proto;

struct Value {
  union {
    double n;
    GCObject *gc;
    TString *s;
    Table *h;
    Closure *cl;
    Udata *u;
    void *p;
  } v;
  uint8_t tt;
};

struct TString : GCObject {
  size_t len;
  // bytes follow the struct, zero-terminated
};

static_assert(sizeof(TString) == sizeof(GCObject) + sizeof(size_t), "no padding in a string's header");

inline char *str_data(TString *s) { return reinterpret_cast<char *>(s + 1); }
inline const char *str_data(const TString *s) { return reinterpret_cast<const char *>(s + 1); }

struct Node {
  Value key;
  Value val;
};

struct Table : GCObject {
  int tag;
  uint32_t asize;  // array part holds keys 1..asize
  uint32_t hsize;  // power of two or 0
  uint32_t hused;  // hash slots with a key (live, nil-valued or dead)
  Value *arr;
  Node *node;
  Table *gclist;
};

struct alignas(16) Udata : GCObject {
  uint8_t finalized;  // gc method already ran
  int tag;
  void *p;
  size_t size;  // size of an owned block (lua_newuserdata), else 0
  Udata *hnext;
  // an owned block follows the struct
};

struct LocVar {
  TString *name;
  int startpc;  // first instruction where the variable is active
  int endpc;    // first instruction where it is dead
};

using Instruction = uint64_t;

struct Proto : GCObject {
  Instruction *code;
  int ncode;
  int *lines;  // line of each instruction
  int sizelines;
  Value *k;
  int nk;
  Proto **p;
  int np;
  LocVar *locvars;
  int nlocvars;
  TString *source;
  int linedefined;
  uint8_t numparams;
  uint8_t is_vararg;
  uint8_t maxstack;
  uint8_t nups;
  Proto *gclist;
};

struct Closure : GCObject {
  uint8_t isC;
  int nups;
  lua_CFunction f;
  Proto *p;
  Closure *gclist;
  // nups upvalues follow the struct
};

inline Value *cl_upvals(Closure *c) { return reinterpret_cast<Value *>(c + 1); }

// --- value helpers -----------------------------------------------------------

inline bool is_function(const Value *o) { return o->tt == T_FUNCTION; }
inline bool is_collectable(const Value *o) {
  return o->tt == T_STRING || o->tt == T_TABLE || o->tt == T_FUNCTION || o->tt == T_USERDATA;
}

inline void set_nil(Value *o) { o->tt = T_NIL; }
inline void set_num(Value *o, double n) {
  o->v.n = n;
  o->tt = T_NUMBER;
}
inline void set_str(Value *o, TString *s) {
  o->v.s = s;
  o->tt = T_STRING;
}
inline void set_table(Value *o, Table *t) {
  o->v.h = t;
  o->tt = T_TABLE;
}
inline void set_closure(Value *o, Closure *c) {
  o->v.cl = c;
  o->tt = T_FUNCTION;
}
inline void set_udata(Value *o, Udata *u) {
  o->v.u = u;
  o->tt = T_USERDATA;
}

// Tag of a value: tables and userdata carry their own, others their type code.
inline int tag_of(const Value *o) {
  switch (o->tt) {
    case T_TABLE: return o->v.h->tag;
    case T_USERDATA: return o->v.u->tag;
    default: return o->tt;
  }
}

// Raw equality: same type and same value (strings are interned).
inline bool raw_equal(const Value *a, const Value *b) {
  if (a->tt != b->tt) return false;
  switch (a->tt) {
    case T_NIL: return true;
    case T_NUMBER: return a->v.n == b->v.n;
    default: return a->v.p == b->v.p;
  }
}

extern const Value nil_value;

}  // namespace eng
