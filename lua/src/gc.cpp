// Garbage collection: stop-the-world mark and sweep.
//
// A collection marks from the roots (the globals, the stack, locked
// references and the tag methods), then clears weak references and the
// keys of dead entries, then sweeps: userdata first, strings, then the
// other objects; everything left white is dead. Dead userdata with a gc
// tag method are not freed at once but queued, and their methods run after
// the sweep, in decreasing tag order, with hooks off; the gc method of nil
// runs last, once per collection. Closing the state runs the methods of
// every remaining userdata the same way, then frees everything. The next
// collection is due when the allocated total doubles.
#include "gc.h"

#include "calls.h"
#include "check.h"
#include "function.h"
#include "mem.h"
#include "strtab.h"
#include "table.h"
#include "userdata.h"

namespace eng {

static void mark_object(lua_State *L, GCObject *o) {
  if (o->marked != GC_WHITE) return;
  o->marked = GC_BLACK;
  switch (o->kind) {
    case T_TABLE: {
      Table *t = static_cast<Table *>(o);
      t->gclist = L->graytables;
      L->graytables = t;
      break;
    }
    case T_FUNCTION: {
      Closure *c = static_cast<Closure *>(o);
      c->gclist = L->grayclosures;
      L->grayclosures = c;
      break;
    }
    case T_PROTO: {
      Proto *p = static_cast<Proto *>(o);
      p->gclist = L->grayprotos;
      L->grayprotos = p;
      break;
    }
    default: break;  // strings and userdata hold no references
  }
}

static inline void mark_value(lua_State *L, const Value *v) {
  eng_assert(!is_collectable(v) || v->v.gc->kind == v->tt);
  if (is_collectable(v)) mark_object(L, v->v.gc);
}

// Marks the live entries; true if some cleared entry keeps a collectable key.
static bool traverse_table(lua_State *L, Table *t) {
  for (uint32_t i = 0; i < t->asize; i++) mark_value(L, &t->arr[i]);
  bool cleared = false;
  for (uint32_t i = 0; i < t->hsize; i++) {
    Node *n = &t->node[i];
    if (n->key.tt == T_NIL || n->key.tt == T_DEADKEY) continue;
    if (n->val.tt != T_NIL) {
      mark_value(L, &n->key);
      mark_value(L, &n->val);
    } else if (is_collectable(&n->key)) {
      cleared = true;
    }
  }
  return cleared;
}

static void traverse_proto(lua_State *L, Proto *p) {
  if (p->source) mark_object(L, p->source);
  for (int i = 0; i < p->nk; i++) mark_value(L, &p->k[i]);
  for (int i = 0; i < p->np; i++)
    if (p->p[i]) mark_object(L, p->p[i]);
  for (int i = 0; i < p->nlocvars; i++)
    if (p->locvars[i].name) mark_object(L, p->locvars[i].name);
}

static void propagate(lua_State *L) {
  for (;;) {
    if (Table *t = L->graytables) {
      L->graytables = t->gclist;
      if (traverse_table(L, t)) {
        t->gclist = L->marked_tables;
        L->marked_tables = t;
      }
    } else if (Closure *c = L->grayclosures) {
      L->grayclosures = c->gclist;
      Value *up = cl_upvals(c);
      for (int i = 0; i < c->nups; i++) mark_value(L, &up[i]);
      if (!c->isC) mark_object(L, c->p);
    } else if (Proto *p = L->grayprotos) {
      L->grayprotos = p->gclist;
      traverse_proto(L, p);
    } else {
      break;
    }
  }
}

static void mark_roots(lua_State *L) {
  mark_object(L, L->gt);
  for (Value *p = L->stack; p < L->top; p++) mark_value(L, p);
  for (int i = 0; i < L->nrefs; i++)
    if (L->refs[i].st == REF_LOCKED) mark_value(L, &L->refs[i].value);
  int ntm = (L->last_tag + 1) * EV_COUNT;
  for (int i = 0; i < ntm; i++) mark_value(L, &L->tms[i]);
}

static inline bool is_dead(const Value *v) { return is_collectable(v) && v->v.gc->marked == GC_WHITE; }

static void clear_weak(lua_State *L) {
  for (int i = 0; i < L->nrefs; i++) {
    Ref *r = &L->refs[i];
    if (r->st == REF_WEAK && is_dead(&r->value)) {
      r->st = REF_COLLECTED;
      set_nil(&r->value);
    }
  }
  // Keys of cleared entries whose object dies become tombstones; a live
  // key (such as the one a traversal holds) keeps its entry.
  for (Table *t = L->marked_tables; t; t = t->gclist)
    for (uint32_t i = 0; i < t->hsize; i++) {
      Node *n = &t->node[i];
      if (n->val.tt == T_NIL && n->key.tt != T_NIL && is_dead(&n->key)) n->key.tt = T_DEADKEY;
    }
  L->marked_tables = nullptr;
}

static void free_object(lua_State *L, GCObject *o) {
  switch (o->kind) {
    case T_TABLE: tab_free(L, static_cast<Table *>(o)); break;
    case T_FUNCTION: fn_freeclosure(L, static_cast<Closure *>(o)); break;
    case T_PROTO: fn_freeproto(L, static_cast<Proto *>(o)); break;
    default: break;
  }
}

constexpr size_t ALLGC_MIN = 64;

void gc_growlist(lua_State *L) {
  size_t size = L->sizeallgc ? L->sizeallgc * 2 : ALLGC_MIN;
  L->allgc = static_cast<GCObject **>(
      mem_realloc(L, L->allgc, L->sizeallgc * sizeof(GCObject *), size * sizeof(GCObject *)));
  L->sizeallgc = size;
}

// The sweep frees the dead objects of the list and closes it up over
// them, fetching the object SWEEP_AHEAD places on while it looks at the
// current one. A list less than a quarter full is halved until it is not
// (down to ALLGC_MIN entries).
constexpr size_t SWEEP_AHEAD = 16;

static void sweep_objects(lua_State *L, bool all) {
  GCObject **list = L->allgc;
  size_t n = L->nallgc, kept = 0;
  for (size_t i = 0; i < n; i++) {
    if (i + SWEEP_AHEAD < n) __builtin_prefetch(list[i + SWEEP_AHEAD], 1);
    GCObject *o = list[i];
    if (o->marked == GC_WHITE || all) {
      free_object(L, o);
    } else {
      if (o->marked == GC_BLACK) o->marked = GC_WHITE;
      list[kept++] = o;
    }
  }
  L->nallgc = kept;
  size_t size = L->sizeallgc;
  while (size > ALLGC_MIN && kept < size / 4) size /= 2;
  if (all) size = 0;
  if (size != L->sizeallgc) {
    L->allgc = static_cast<GCObject **>(
        mem_realloc(L, list, L->sizeallgc * sizeof(GCObject *), size * sizeof(GCObject *)));
    L->sizeallgc = size;
  }
}

// Sorts a list of userdata by decreasing tag (merge sort on hnext links).
static Udata *sort_by_tag(Udata *list) {
  if (!list || !list->hnext) return list;
  Udata *a = nullptr, *b = nullptr;
  bool flip = false;
  while (list) {
    Udata *n = list->hnext;
    if (flip) list->hnext = a, a = list;
    else list->hnext = b, b = list;
    flip = !flip;
    list = n;
  }
  a = sort_by_tag(a);
  b = sort_by_tag(b);
  Udata *head = nullptr, **tail = &head;
  while (a && b) {
    Udata **pick = a->tag >= b->tag ? &a : &b;
    *tail = *pick;
    tail = &(*pick)->hnext;
    *pick = (*pick)->hnext;
  }
  *tail = a ? a : b;
  return head;
}

static inline const Value *gc_method(lua_State *L, int tag) {
  return tag > T_NIL ? (tag == T_TABLE ? nullptr : tm_get(L, tag, EV_GC)) : nullptr;
}

// Moves dead interned userdata out of the table: those with a gc method
// join tobefnz, the others are freed. Also frees dead finalized boxes.
static void sweep_udata(lua_State *L, bool all) {
  Udata *dead = nullptr;
  for (uint32_t i = 0; i < L->udsize; i++) {
    Udata **p = &L->udt[i];
    while (Udata *u = *p) {
      if (u->marked == GC_WHITE || all) {
        *p = u->hnext;
        L->udnuse--;
        if (gc_method(L, u->tag) && !L->closing_nomethods) {
          u->hnext = dead;
          dead = u;
        } else {
          ud_free(L, u);
        }
      } else {
        u->marked = GC_WHITE;
        p = &u->hnext;
      }
    }
  }
  Udata **p = &L->finalized;
  while (Udata *u = *p) {
    if (u->marked == GC_WHITE || all) {
      *p = u->hnext;
      ud_free(L, u);
    } else {
      u->marked = GC_WHITE;
      p = &u->hnext;
    }
  }
  dead = sort_by_tag(dead);
  // Pending boxes of an interrupted cycle keep their place in front.
  Udata **tail = &L->tobefnz;
  while (*tail) tail = &(*tail)->hnext;
  *tail = dead;
}

// Calls the gc method of every box waiting in tobefnz, highest tag first.
static void run_finalizers(lua_State *L, bool protect) {
  while (Udata *u = L->tobefnz) {
    L->tobefnz = u->hnext;
    u->finalized = 1;
    u->hnext = L->finalized;
    L->finalized = u;
    const Value *tm = gc_method(L, u->tag);
    if (!tm || L->stack_last - L->top < 2) continue;
    Value *func = L->top;
    L->top[0] = *tm;
    set_udata(L->top + 1, u);
    L->top += 2;
    if (protect) {
      struct Call {
        Value *f;
      } c{func};
      call_protected(
          L, [](lua_State *S, void *ud) { call_function(S, static_cast<Call *>(ud)->f, 0); }, &c, func);
    } else {
      call_function(L, func, 0);
    }
    L->top = func;
  }
}

void gc_collect(lua_State *L) {
  if (L->gcblocked) return;
  L->gcblocked = true;
  bool oldhooks = L->allowhooks;
  L->marked_tables = nullptr;
  mark_roots(L);
  propagate(L);
  clear_weak(L);
  sweep_udata(L, false);
  str_sweep(L, false);
  sweep_objects(L, false);
  mem_age(L);
  for (Value *p = L->top; p < L->stack_end; p++) set_nil(p);
  L->gcthreshold = 2 * L->nblocks;
  L->allowhooks = false;
  run_finalizers(L, false);
  const Value *niltm = tm_get(L, T_NIL, EV_GC);
  if (niltm && L->stack_last - L->top >= 2) {
    Value *func = L->top;
    func[0] = *niltm;
    set_nil(func + 1);
    L->top += 2;
    call_function(L, func, 0);
    L->top = func;
  }
  L->allowhooks = oldhooks;
  L->gcblocked = false;
}

void gc_closeall(lua_State *L) {
  L->gcblocked = true;
  L->allowhooks = false;
  // Every remaining box is dead now: queue the ones with a gc method.
  for (uint32_t i = 0; i < L->udsize; i++)
    for (Udata *u = L->udt[i]; u; u = u->hnext) u->marked = GC_WHITE;
  for (Udata *u = L->finalized; u; u = u->hnext) u->marked = GC_BLACK;  // method already ran
  sweep_udata(L, false);
  run_finalizers(L, true);
  L->closing_nomethods = true;
  sweep_udata(L, true);
  while (Udata *u = L->tobefnz) {
    L->tobefnz = u->hnext;
    ud_free(L, u);
  }
  str_sweep(L, true);
  sweep_objects(L, true);
}

}  // namespace eng
