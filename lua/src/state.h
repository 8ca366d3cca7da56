// The interpreter state and the per-call records.
#pragma once

#include <csetjmp>

#include "luadebug.h"
#include "mem.h"
#include "object.h"

namespace eng {

constexpr int STACK_RESERVE = 40;  // extra slots to report a stack overflow
constexpr int MAX_C_CALLS = 400;   // nesting of C-level calls (VM re-entries)
constexpr int DEFAULT_STACK = 1024;

enum Event {
  EV_GETTABLE,
  EV_SETTABLE,
  EV_INDEX,
  EV_GETGLOBAL,
  EV_SETGLOBAL,
  EV_ADD,
  EV_SUB,
  EV_MUL,
  EV_DIV,
  EV_POW,
  EV_UNM,
  EV_LT,
  EV_CONCAT,
  EV_GC,
  EV_FUNCTION,
  EV_COUNT
};

struct CallInfo {
  Value *func;
  Value *base;
  Value *top;                  // Lua: base + maxstack
  const Instruction *savedpc;  // Lua: next instruction
  int nresults;                // results the caller wants, or LUA_MULTRET
  lua_Hook linehook;           // hooks read at function entry
  lua_Hook callhook;
  int lastline;  // line hook: last line reported
  int lastpc;    // line hook: last instruction seen
  bool isLua;
  bool hidden;  // hook window, skipped by lua_getstack
};

struct ErrorJmp {
  ErrorJmp *prev;
  jmp_buf buf;
  volatile int status;
};

enum RefState { REF_FREE = 0, REF_LOCKED = 1, REF_WEAK = 2, REF_COLLECTED = 3 };

struct Ref {
  Value value;
  int st;        // RefState
  int nextfree;  // REF_FREE: next free slot or -1
};

struct Arena;

}  // namespace eng

struct lua_State {
  eng::Value *top;
  eng::Value *stack;
  eng::Value *stack_last;   // pushes must stay below
  eng::Value *stack_limit;  // stack_last with the reserve in use
  eng::Value *stack_end;    // end of the allocation
  eng::CallInfo *ci;
  eng::CallInfo *base_ci;
  eng::CallInfo *end_ci;
  eng::ErrorJmp *errorJmp;
  int nCcalls;

  // memory and collector
  size_t nblocks;
  size_t memlimit;  // allocations beyond this fail (0: no limit)
  size_t gcthreshold;
  eng::Pool pool;          // small blocks
  bool gcblocked;          // no cycle may start (gc methods running)
  bool closing_nomethods;  // lua_close: free boxes without their gc method
  eng::GCObject **allgc;   // tables, closures, prototypes
  size_t nallgc, sizeallgc;
  eng::Table *graytables;
  eng::Closure *grayclosures;
  eng::Proto *grayprotos;
  eng::Table *marked_tables;  // traversed tables with cleared entries
  eng::Udata *tobefnz;        // dead userdata waiting for their gc method
  eng::Udata *finalized;      // gc method done; freed when unreachable again

  // interning
  eng::TString **strt;  // open addressing over strsize slots
  uint8_t *strtag;      // each slot's tag (0: empty), in the same block
  uint32_t strsize, strnuse;
  eng::Udata **udt;
  uint32_t udsize, udnuse;

  eng::Table *gt;  // table of globals
  eng::Ref *refs;
  int nrefs, sizerefs, freeref;
  eng::Value nilslot;  // what an invalid index reads

  eng::Value *tms;   // (last_tag + 1) * EV_COUNT methods
  uint16_t *tmmask;  // per tag, a bit for each event with a method (same block)
  int last_tag;
  int sizetms;
  eng::TString *evnames[eng::EV_COUNT];
  eng::TString *errname;  // "_ERRORMESSAGE"
  eng::TString *nname;    // "n", the field tab_getn reads

  lua_Hook callhook;
  lua_Hook linehook;
  bool allowhooks;

  char *buff;  // scratch buffer (concatenation)
  size_t buffsize;
  eng::Arena *arena;  // parser nodes of the compile in progress
};

namespace eng {

inline const Value *tm_slot(lua_State *L, int tag, int ev) { return &L->tms[tag * EV_COUNT + ev]; }
static_assert(EV_COUNT <= 16, "a tag's event mask (tmmask) has 16 bits");

// The method of tag for event ev, or null: the tag's mask answers first.
inline const Value *tm_get(lua_State *L, int tag, int ev) {
  return (L->tmmask[tag] >> ev) & 1 ? &L->tms[tag * EV_COUNT + ev] : nullptr;
}
// Sets (nil: removes) the method of tag for event ev.
inline void tm_set(lua_State *L, int tag, int ev, const Value *m) {
  L->tms[tag * EV_COUNT + ev] = *m;
  if (m->tt == T_NIL) L->tmmask[tag] &= uint16_t(~(1u << ev));
  else L->tmmask[tag] |= uint16_t(1u << ev);
}

}  // namespace eng
