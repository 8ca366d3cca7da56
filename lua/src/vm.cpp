// The interpreter loop of the register machine.
//
// A Lua function's frame is a window of the stack: base is its register 0,
// its parameters and locals come first, temporaries above them; RK operands
// name either a register or a constant of the function (opcodes.h gives
// the instruction format). A call of a Lua function does not recurse into
// vm_execute: the callee's frame is entered at newframe, and its return
// goes back to the caller's, until the frame vm_execute was entered with
// returns. Before anything that may raise or run other code, the loop
// stores pc in the frame (PROTECT), so that errors and hooks see the line.
// Fast paths (numbers, plain tables) are written inline; the general case
// goes through the tag methods.
//
// Dispatch: where the compiler has labels as values (GCC, Clang) each
// instruction jumps straight to the next one's code through a table of
// labels; elsewhere the same cases sit in a portable switch. The loop is
// built twice, for frames without a line hook and for frames with one
// (the hook runs before each instruction); entering or returning to a
// frame of the other kind goes on in the other loop.
#include "vm.h"

#include <cstdio>
#include <cstdlib>

#include "calls.h"
#include "check.h"
#include "debug.h"
#include "function.h"
#include "gc.h"
#include "mem.h"
#include "opcodes.h"
#include "strtab.h"
#include "table.h"
#include "tagmethods.h"

namespace eng {

// The fast paths of the loop's cases: inlined whatever the compiler's
// estimate of their size.
#define VM_INLINE __attribute__((always_inline)) static inline

// Calls tag method tm with nargs of (a, b, c); stores its first result in res.
static void call_tm(lua_State *L, const Value *tm, const Value *a, const Value *b, const Value *c, int nargs,
                    Value *res) {
  call_checkstack(L, nargs + 1);
  Value *func = L->top;
  func[0] = *tm;
  func[1] = *a;
  if (nargs > 1) func[2] = *b;
  if (nargs > 2) func[3] = *c;
  L->top = func + 1 + nargs;
  call_function(L, func, res ? 1 : 0);
  if (res) *res = *func;
  L->top = func;
}

static void call_tm_event(lua_State *L, const Value *tm, const Value *a, const Value *b, int ev, Value *res) {
  Value evname;
  set_str(&evname, L->evnames[ev]);
  call_tm(L, tm, a, b, &evname, 3, res);
}

static const Value *pick_tm(lua_State *L, const Value *a, const Value *b, int ev) {
  const Value *tm = tm_get(L, tag_of(a), ev);
  if (!tm) tm = tm_get(L, tag_of(b), ev);
  if (!tm) tm = tm_get(L, T_USERDATA, ev);
  return tm;
}

[[noreturn]] static void operand_error(lua_State *L, const char *what, const Value *v) {
  char desc[200];
  dbg_describe(L, v, desc, sizeof desc);
  call_runerror(L, "attempt to %s %s", what, desc);
}

void vm_gettable(lua_State *L, const Value *t, const Value *key, Value *res) {
  const Value *tm;
  if (t->tt == T_TABLE) {
    Table *h = t->v.h;
    tm = tm_get(L, h->tag, EV_GETTABLE);
    if (!tm) {
      if (key->tt == T_NIL) call_runerror(L, "table index is nil");
      const Value *v = tab_get(h, key);
      if (v->tt != T_NIL) {
        *res = *v;
        return;
      }
      tm = tm_get(L, h->tag, EV_INDEX);
      if (!tm) {
        set_nil(res);
        return;
      }
    }
  } else {
    tm = tm_get(L, tag_of(t), EV_GETTABLE);
    if (!tm) operand_error(L, "index", t);
  }
  call_tm(L, tm, t, key, nullptr, 2, res);
}

// The slot of key in table t, made if absent (tab_set): a string key the
// table holds is found by the inline read, a number in the array part is
// read inline; others go to the string or number write.
VM_INLINE Value *table_slot(lua_State *L, Table *t, const Value *key) {
  if (key->tt == T_STRING) {
    const Value *v = tab_getstr(t, key->v.s);
    if (v != &nil_value) return const_cast<Value *>(v);
    return tab_setstr(L, t, key->v.s);
  } else if (key->tt == T_NUMBER) {
    if (Value *v = tab_arrayslot(t, key->v.n)) return v;
    return tab_setnum(L, t, key->v.n);
  }
  return tab_set(L, t, key);
}

void vm_settable(lua_State *L, const Value *t, const Value *key, const Value *val) {
  const Value *tm = tm_get(L, tag_of(t), EV_SETTABLE);
  if (t->tt == T_TABLE && !tm) {
    *table_slot(L, t->v.h, key) = *val;
    return;
  }
  if (!tm) operand_error(L, "index", t);
  call_tm(L, tm, t, key, val, 3, nullptr);
}

void vm_getglobal(lua_State *L, TString *name, Value *res) {
  const Value *v = tab_getstr(L->gt, name);
  const Value *tm = tm_get(L, tag_of(v), EV_GETGLOBAL);
  if (!tm) {
    *res = *v;
    return;
  }
  Value n, old = *v;
  set_str(&n, name);
  call_tm(L, tm, &n, &old, nullptr, 2, res);
}

void vm_setglobal(lua_State *L, TString *name, const Value *val) {
  const Value *old = tab_getstr(L->gt, name);
  const Value *tm = tm_get(L, tag_of(old), EV_SETGLOBAL);
  if (!tm) {
    if (old != &nil_value) *const_cast<Value *>(old) = *val;
    else *tab_setstr(L, L->gt, name) = *val;
    return;
  }
  Value n, o = *old;
  set_str(&n, name);
  call_tm(L, tm, &n, &o, val, 3, nullptr);
}

static void arith(lua_State *L, Value *res, const Value *a, const Value *b, int ev) {
  Value na = *a, nb = *b;
  if (ev != EV_POW && to_number(&na) && to_number(&nb)) {
    double x = na.v.n, y = nb.v.n;
    switch (ev) {
      case EV_ADD: set_num(res, x + y); return;
      case EV_SUB: set_num(res, x - y); return;
      case EV_MUL: set_num(res, x * y); return;
      default: set_num(res, x / y); return;
    }
  }
  const Value *tm = pick_tm(L, &na, &nb, ev);
  if (!tm) {
    if (ev == EV_POW) call_runerror(L, "undefined operation");
    operand_error(L, "perform arithmetic on", na.tt == T_NUMBER ? b : a);
  }
  call_tm_event(L, tm, &na, &nb, ev, res);
}

static void unary_minus(lua_State *L, Value *res, const Value *a) {
  Value na = *a;
  if (to_number(&na)) {
    set_num(res, -na.v.n);
    return;
  }
  const Value *tm = tm_get(L, tag_of(&na), EV_UNM);
  if (!tm) tm = tm_get(L, T_NIL, EV_UNM);
  if (!tm) tm = tm_get(L, T_USERDATA, EV_UNM);
  if (!tm) operand_error(L, "perform arithmetic on", a);
  Value nil;
  set_nil(&nil);
  call_tm_event(L, tm, &na, &nil, EV_UNM, res);
}

// Order of strings: strcoll over the zero-separated pieces, a prefix first.
static int str_order(const TString *ls, const TString *rs) {
  const char *l = str_data(ls), *r = str_data(rs);
  size_t ll = ls->len, lr = rs->len;
  for (;;) {
    int c = strcoll(l, r);
    if (c != 0) return c;
    size_t len = strlen(l);
    if (len == lr) return len == ll ? 0 : 1;
    if (len == ll) return -1;
    len++;
    l += len, ll -= len;
    r += len, lr -= len;
  }
}

bool vm_lessthan(lua_State *L, const Value *a, const Value *b, const Value *x, const Value *y) {
  if (a->tt == T_NUMBER && b->tt == T_NUMBER) return a->v.n < b->v.n;
  if (a->tt == T_STRING && b->tt == T_STRING) return str_order(a->v.s, b->v.s) < 0;
  const Value *tm = pick_tm(L, a, b, EV_LT);
  if (!tm) {
    const char *t1 = type_names[x->tt], *t2 = type_names[y->tt];
    if (x->tt == y->tt) call_runerror(L, "attempt to compare two %s values", t1);
    call_runerror(L, "attempt to compare %s with %s", t1, t2);
  }
  Value res, va = *a, vb = *b;
  call_tm_event(L, tm, &va, &vb, EV_LT, &res);
  return res.tt != T_NIL;
}

// x < y, x <= y, x > y or x >= y (kind 0..3), operands in source order.
static inline bool order(lua_State *L, int kind, const Value *x, const Value *y) {
  if (x->tt == T_NUMBER && y->tt == T_NUMBER) {
    double a = x->v.n, b = y->v.n;
    switch (kind) {
      case 0: return a < b;
      case 1: return !(b < a);
      case 2: return b < a;
      default: return !(a < b);
    }
  }
  switch (kind) {
    case 0: return vm_lessthan(L, x, y, x, y);
    case 1: return !vm_lessthan(L, y, x, x, y);
    case 2: return vm_lessthan(L, y, x, x, y);
    default: return !vm_lessthan(L, x, y, x, y);
  }
}

static inline bool is_strnum(const Value *v) { return v->tt == T_STRING || v->tt == T_NUMBER; }

// Copies n bytes, sizeof(Word) <= n <= 2 * sizeof(Word), as two words that
// may overlap: the first and the last of the piece.
template <class Word>
static inline void copy_two_words(char *d, const char *s, size_t n) {
  Word head, tail;
  memcpy(&head, s, sizeof head);
  memcpy(&tail, s + n - sizeof tail, sizeof tail);
  memcpy(d, &head, sizeof head);
  memcpy(d + n - sizeof tail, &tail, sizeof tail);
}

// memcpy for the short pieces concatenation mostly joins: fixed-size
// moves instead of a library call.
static inline void copy_piece(char *d, const char *s, size_t n) {
  if (n > 16) {
    memcpy(d, s, n);
  } else if (n >= 8) {
    copy_two_words<uint64_t>(d, s, n);
  } else if (n >= 4) {
    copy_two_words<uint32_t>(d, s, n);
  } else if (n >= 2) {
    copy_two_words<uint16_t>(d, s, n);
  } else if (n == 1) {
    *d = *s;
  }
}

void vm_concat(lua_State *L, Value *first, Value *last) {
  Value *top = last + 1;
  while (top - first > 1) {
    Value *a = top - 2, *b = top - 1;
    if (is_strnum(a) && is_strnum(b)) {
      // the run of strings and numbers [from, top), and its length (below
      // the bound before each piece is added: the sum cannot wrap)
      Value *from = top - 1;
      size_t total = 0;
      for (;;) {
        total += from->tt == T_STRING ? from->v.s->len : 32;
        if (total >= size_t(1) << 40) call_runerror(L, "string size overflow");
        if (from == first || !is_strnum(from - 1)) break;
        from--;
      }
      if (total + 1 > L->buffsize) {
        size_t ns = total + 1 < 64 ? 64 : total + 1;
        L->buff = static_cast<char *>(mem_realloc(L, L->buff, L->buffsize, ns));
        L->buffsize = ns;
      }
      char *out = L->buff;
      for (const Value *v = from; v < top; v++) {
        if (v->tt == T_STRING) {
          copy_piece(out, str_data(v->v.s), v->v.s->len);
          out += v->v.s->len;
        } else {
          out += num_format(v->v.n, out);
        }
      }
      set_str(from, str_new(L, L->buff, size_t(out - L->buff)));
      top = from + 1;
    } else {
      Value na = *a, nb = *b;
      if (to_string(L, &na)) to_string(L, &nb);
      const Value *tm = pick_tm(L, &na, &nb, EV_CONCAT);
      if (!tm) operand_error(L, "concat", na.tt == T_STRING ? b : a);
      call_tm_event(L, tm, &na, &nb, EV_CONCAT, a);
      top--;
    }
  }
}

static void line_hook(lua_State *L, CallInfo *ci) {
  Proto *p = ci->func->v.cl->p;
  int pc = int(ci->savedpc - p->code) - 1;
  int line = p->lines[pc];
  if (line != ci->lastline || pc <= ci->lastpc) {
    ci->lastline = line;
    call_hook(L, ci->linehook, ci, "line");
  }
  ci->lastpc = pc;
}

// res = t[key] for a key table t lacks: the index method of t's tag, or nil.
__attribute__((noinline)) static void index_missing(lua_State *L, const Value *t, const Value *key,
                                                    Value *res) {
  const Value *tm = tm_get(L, t->v.h->tag, EV_INDEX);
  if (tm) call_tm(L, tm, t, key, nullptr, 2, res);
  else set_nil(res);
}

// res = t[key] for the VM: a table whose tag has no gettable method (the
// basic table tag never has one) and a non-nil key are read inline, and a
// missing value goes straight to the index method; anything else through
// vm_gettable. string_key: key is known to be a string. Only the paths
// that may raise or run code record pc in the frame.
template <bool string_key>
VM_INLINE void vm_index(lua_State *L, CallInfo *ci, const Instruction *pc, const Value *t, const Value *key,
                        Value *res) {
  eng_assert(!string_key || key->tt == T_STRING);
  if (t->tt == T_TABLE && (string_key || key->tt != T_NIL)) {
    Table *h = t->v.h;
    if (h->tag == T_TABLE || !tm_get(L, h->tag, EV_GETTABLE)) {
      const Value *v;
      if (string_key || key->tt == T_STRING) v = tab_getstr(h, key->v.s);
      else if (key->tt != T_NUMBER) v = tab_get(h, key);
      else if (!(v = tab_arrayslot(h, key->v.n))) v = tab_getnum(h, key->v.n);
      if (v->tt != T_NIL) {
        *res = *v;
      } else {
        ci->savedpc = pc;
        index_missing(L, t, key, res);
      }
      return;
    }
  }
  ci->savedpc = pc;
  vm_gettable(L, t, key, res);
}

// t[s] for a string s, trying first the hash node at `slot' (see
// opcodes.h); when s is found at another node, *found is set to its index.
VM_INLINE const Value *slot_getstr(Table *t, TString *s, uint32_t slot, uint32_t *found) {
  if (slot < t->hsize) {
    const Node *n = &t->node[slot];
    if (n->key.v.s == s && n->key.tt == T_STRING) return &n->val;
  }
  const Value *v = tab_getstr(t, s);
  if (v != &nil_value)
    *found = uint32_t(
        reinterpret_cast<const Node *>(reinterpret_cast<const char *>(v) - offsetof(Node, val)) - t->node);
  return v;
}

// The global slot of name for the instruction at ip (C: its remembered
// slot), rewriting the instruction when name is found at another node.
VM_INLINE const Value *global_slot(lua_State *L, const Instruction *ip, TString *name) {
  Instruction i = *ip;
  uint32_t slot = uint32_t(arg_c(i)), found = slot;
  const Value *v = slot_getstr(L->gt, name, slot, &found);
  if (found != slot && found <= GLOBAL_SLOT_MAX) *const_cast<Instruction *>(ip) = set_c(i, int(found));
  return v;
}

// Types whose values always carry their type's tag (all but tables and
// userdata) and whose tag refuses event ev, a bit per type: a global
// holding one is read (written) without looking for a getglobal
// (setglobal) method. Nil's tag takes every event, so an absent global
// still takes the general path.
constexpr unsigned methodless_types(int ev) {
  unsigned types = 0;
  for (int t = 0; t <= T_FUNCTION; t++)
    if (t != T_TABLE && t != T_USERDATA && !tm_valid(t, ev)) types |= 1u << t;
  return types;
}
constexpr unsigned NO_GETGLOBAL_METHOD = methodless_types(EV_GETGLOBAL);
constexpr unsigned NO_SETGLOBAL_METHOD = methodless_types(EV_SETGLOBAL);

#if !defined(VM_LABELS) && (defined(__GNUC__) || defined(__clang__))
#define VM_LABELS 1
#endif

#define RKB(i) (arg_b(i) < RK_CONST ? base + arg_b(i) : k + (arg_b(i) - RK_CONST))
#define RKC(i) (arg_c(i) < RK_CONST ? base + arg_c(i) : k + (arg_c(i) - RK_CONST))
// A conditional skip: the compiler puts a jump after every one, with the
// same line. Unless the skip is taken, that jump is made here at once (a
// hooked frame runs it as its own instruction, for the hook).
#define SKIP_OR_JUMP(skip)              \
  do {                                  \
    if (skip) pc++;                     \
    else if (!hooked) {                 \
      eng_assert(op_of(*pc) == OP_JMP); \
      pc += 1 + arg_sb(*pc);            \
    }                                   \
  } while (0)

// Runs frames from L->ci on until the frame `entry' returns (true), or
// until a frame is entered whose line hook does not match `hooked' (false:
// vm_execute goes on in the other form).
template <bool hooked>
static bool vm_run(lua_State *L, CallInfo *entry) {
  CallInfo *ci;
  Closure *cl;
  const Value *k;
  Value *base;
  const Instruction *pc;
  Instruction i;
  Value *ra;
// Instructions that may raise an error or run code record their position
// first (for messages, debug information and the line of the error).
#define PROTECT (ci->savedpc = pc)
// The body of an arithmetic case: two numbers are added (etc.) in place,
// anything else goes through arith and its tag methods.
#define ARITH_BODY(op, ev)                                                     \
  {                                                                            \
    const Value *b = RKB(i), *c = RKC(i);                                      \
    if (b->tt == T_NUMBER && c->tt == T_NUMBER) set_num(ra, b->v.n op c->v.n); \
    else PROTECT, arith(L, ra, b, c, ev);                                      \
  }                                                                            \
  VM_NEXT
// The comparisons, a case for each operator: with the operator a constant
// in each body, no case reads the opcode again, and the dispatch need not
// keep it. EQUAL_VALUE and ORDER_VALUE produce 1 or nil, ORDER_SKIP skips
// (order's kinds: <, <=, >, >=).
#define EQUAL_VALUE(want)                                    \
  {                                                          \
    if (raw_equal(RKB(i), RKC(i)) == (want)) set_num(ra, 1); \
    else set_nil(ra);                                        \
  }                                                          \
  VM_NEXT
#define ORDER_VALUE(kind)                               \
  {                                                     \
    PROTECT;                                            \
    if (order(L, kind, RKB(i), RKC(i))) set_num(ra, 1); \
    else set_nil(ra);                                   \
  }                                                     \
  VM_NEXT
#define ORDER_SKIP(kind)                                             \
  {                                                                  \
    PROTECT;                                                         \
    SKIP_OR_JUMP(order(L, kind, RKB(i), RKC(i)) != (arg_a(i) != 0)); \
  }                                                                  \
  VM_NEXT
// The next instruction in i and its register A in ra; a hooked frame runs
// the hook before each instruction.
#define VM_FETCH          \
  do {                    \
    i = *pc++;            \
    ra = base + arg_a(i); \
    if (hooked) {         \
      PROTECT;            \
      line_hook(L, ci);   \
    }                     \
  } while (0)
#if VM_LABELS
// One label per opcode, in the order of the enumeration.
#define VM_CASE(op) L_##op:
#define VM_NEXT                         \
  do {                                  \
    VM_FETCH;                           \
    eng_assert(op_of(i) < NUM_OPCODES); \
    goto *op_labels[op_of(i)];          \
  } while (0)
  static const void *const op_labels[] = {
      &&L_OP_MOVE,     &&L_OP_LOADK,    &&L_OP_LOADNIL, &&L_OP_GETUPVAL, &&L_OP_GETGLOBAL, &&L_OP_SETGLOBAL,
      &&L_OP_GETTABLE, &&L_OP_SETTABLE, &&L_OP_RAWSET,  &&L_OP_NEWTABLE, &&L_OP_SELF,      &&L_OP_ADD,
      &&L_OP_SUB,      &&L_OP_MUL,      &&L_OP_DIV,     &&L_OP_POW,      &&L_OP_UNM,       &&L_OP_NOT,
      &&L_OP_CONCAT,   &&L_OP_EQV,      &&L_OP_NEV,     &&L_OP_LTV,      &&L_OP_LEV,       &&L_OP_GTV,
      &&L_OP_GEV,      &&L_OP_EQ,       &&L_OP_LT,      &&L_OP_LE,       &&L_OP_GT,        &&L_OP_GE,
      &&L_OP_TEST,     &&L_OP_JMP,      &&L_OP_CALL,    &&L_OP_RETURN,   &&L_OP_FORPREP,   &&L_OP_FORLOOP,
      &&L_OP_TFORPREP, &&L_OP_TFORLOOP, &&L_OP_SETLIST, &&L_OP_CLOSURE,  &&L_OP_GETFIELD,  &&L_OP_EQK,
      &&L_OP_TESTNIL,
  };
  static_assert(sizeof op_labels / sizeof op_labels[0] == NUM_OPCODES, "a label per opcode");
#else
#define VM_CASE(op) case op:
#define VM_NEXT continue
#endif
newframe:
  ci = L->ci;
  eng_assert(ci->top <= L->stack_last);
  cl = ci->func->v.cl;
  k = cl->p->k;
  base = ci->base;
  pc = ci->savedpc;
  if ((ci->linehook != nullptr) != hooked) return false;
#if VM_LABELS
  VM_NEXT;
#else
  for (;;) {
    VM_FETCH;
    switch (op_of(i)) {
#endif
  VM_CASE(OP_MOVE) {
    *ra = base[arg_b(i)];
    VM_NEXT;
  }
  VM_CASE(OP_LOADK) {
    *ra = k[arg_b(i)];
    VM_NEXT;
  }
  VM_CASE(OP_LOADNIL) {
    for (int n = arg_b(i); n > 0; n--) set_nil(ra++);
    VM_NEXT;
  }
  VM_CASE(OP_GETUPVAL) {
    *ra = cl_upvals(cl)[arg_b(i)];
    VM_NEXT;
  }
  VM_CASE(OP_GETGLOBAL) {
    TString *name = k[arg_b(i)].v.s;
    const Value *v = global_slot(L, pc - 1, name);
    if (((1u << v->tt) & NO_GETGLOBAL_METHOD) || !tm_get(L, tag_of(v), EV_GETGLOBAL)) *ra = *v;
    else PROTECT, vm_getglobal(L, name, ra);
    VM_NEXT;
  }
  VM_CASE(OP_SETGLOBAL) {
    TString *name = k[arg_b(i)].v.s;
    const Value *old = global_slot(L, pc - 1, name);
    if (((1u << old->tt) & NO_SETGLOBAL_METHOD) ||
        (old != &nil_value && !tm_get(L, tag_of(old), EV_SETGLOBAL)))
      *const_cast<Value *>(old) = *ra;
    else PROTECT, vm_setglobal(L, name, ra);
    VM_NEXT;
  }
  VM_CASE(OP_GETTABLE) {
    vm_index<false>(L, ci, pc, base + arg_b(i), RKC(i), ra);
    VM_NEXT;
  }
  VM_CASE(OP_GETFIELD) {
    vm_index<true>(L, ci, pc, base + arg_b(i), k + arg_c(i), ra);
    VM_NEXT;
  }
  VM_CASE(OP_SETTABLE) {
    PROTECT;
    if (ra->tt == T_TABLE && (ra->v.h->tag == T_TABLE || !tm_get(L, ra->v.h->tag, EV_SETTABLE))) {
      *table_slot(L, ra->v.h, RKB(i)) = *RKC(i);
    } else {
      vm_settable(L, ra, RKB(i), RKC(i));
    }
    VM_NEXT;
  }
  VM_CASE(OP_RAWSET) {
    PROTECT;
    const Value *key = RKB(i);
    Value *slot = key->tt == T_STRING ? tab_setstr(L, ra->v.h, key->v.s) : table_slot(L, ra->v.h, key);
    *slot = *RKC(i);
    VM_NEXT;
  }
  VM_CASE(OP_NEWTABLE) {
    PROTECT;
    set_table(ra, tab_new(L, arg_b(i), arg_c(i)));
    gc_check(L);
    VM_NEXT;
  }
  VM_CASE(OP_SELF) {
    Value *rb = base + arg_b(i);
    ra[1] = *rb;
    vm_index<false>(L, ci, pc, rb, RKC(i), ra);
    VM_NEXT;
  }
  VM_CASE(OP_ADD) ARITH_BODY(+, EV_ADD);
  VM_CASE(OP_SUB) ARITH_BODY(-, EV_SUB);
  VM_CASE(OP_MUL) ARITH_BODY(*, EV_MUL);
  VM_CASE(OP_DIV) ARITH_BODY(/, EV_DIV);
  VM_CASE(OP_POW) {
    PROTECT;
    arith(L, ra, RKB(i), RKC(i), EV_POW);
    VM_NEXT;
  }
  VM_CASE(OP_UNM) {
    const Value *b = base + arg_b(i);
    if (b->tt == T_NUMBER) set_num(ra, -b->v.n);
    else PROTECT, unary_minus(L, ra, b);
    VM_NEXT;
  }
  VM_CASE(OP_NOT) {
    if (base[arg_b(i)].tt == T_NIL) set_num(ra, 1);
    else set_nil(ra);
    VM_NEXT;
  }
  VM_CASE(OP_CONCAT) {
    PROTECT;
    vm_concat(L, base + arg_b(i), base + arg_c(i));
    *ra = base[arg_b(i)];
    gc_check(L);
    VM_NEXT;
  }
  VM_CASE(OP_EQV) EQUAL_VALUE(true);
  VM_CASE(OP_NEV) EQUAL_VALUE(false);
  VM_CASE(OP_LTV) ORDER_VALUE(0);
  VM_CASE(OP_LEV) ORDER_VALUE(1);
  VM_CASE(OP_GTV) ORDER_VALUE(2);
  VM_CASE(OP_GEV) ORDER_VALUE(3);
  VM_CASE(OP_EQ) {
    SKIP_OR_JUMP(raw_equal(RKB(i), RKC(i)) != (arg_a(i) != 0));
    VM_NEXT;
  }
  VM_CASE(OP_EQK) {
    SKIP_OR_JUMP(raw_equal(base + arg_b(i), k + arg_c(i)) != (arg_a(i) != 0));
    VM_NEXT;
  }
  VM_CASE(OP_LT) ORDER_SKIP(0);
  VM_CASE(OP_LE) ORDER_SKIP(1);
  VM_CASE(OP_GT) ORDER_SKIP(2);
  VM_CASE(OP_GE) ORDER_SKIP(3);
  VM_CASE(OP_TEST) {
    SKIP_OR_JUMP(ra->tt != T_NIL);
    VM_NEXT;
  }
  VM_CASE(OP_TESTNIL) {
    SKIP_OR_JUMP(ra->tt == T_NIL);
    VM_NEXT;
  }
  VM_CASE(OP_JMP) {
    pc += arg_sb(i);
    VM_NEXT;
  }
  VM_CASE(OP_CALL) {
    PROTECT;
    int b = arg_b(i);
    int nres = arg_c(i) - 1;
    if (b != 0) L->top = ra + b;
    if (call_precall(L, ra, nres)) goto newframe;
    if (nres >= 0) L->top = ci->top;
    VM_NEXT;
  }
  VM_CASE(OP_RETURN) {
    PROTECT;
    int b = arg_b(i);
    if (b != 0) L->top = ra + b - 1;
    call_postcall(L, ra);
    if (ci == entry) return true;
    ci = L->ci;
    if (arg_c(ci->savedpc[-1]) != 0) L->top = ci->top;
    goto newframe;
  }
  VM_CASE(OP_FORPREP) {
    PROTECT;
    if (!to_number(ra + 2)) call_runerror(L, "`for' step must be a number");
    if (!to_number(ra + 1)) call_runerror(L, "`for' limit must be a number");
    if (!to_number(ra)) call_runerror(L, "`for' initial value must be a number");
    double a = ra->v.n, lim = ra[1].v.n, step = ra[2].v.n;
    if (step > 0 ? a > lim : a < lim) pc += arg_sb(i);
    VM_NEXT;
  }
  VM_CASE(OP_FORLOOP) {
    PROTECT;
    if (ra->tt != T_NUMBER) call_runerror(L, "`for' index must be a number");
    double step = ra[2].v.n, lim = ra[1].v.n;
    double v = ra->v.n + step;
    ra->v.n = v;
    if (!(step > 0 ? v > lim : v < lim)) pc += arg_sb(i);
    VM_NEXT;
  }
  VM_CASE(OP_TFORPREP) {
    PROTECT;
    if (ra->tt != T_TABLE) call_runerror(L, "`for' table must be a table");
    Value kv[2];
    set_nil(&kv[0]);
    if (tab_next(L, ra->v.h, kv)) {
      ra[1] = kv[0];
      ra[2] = kv[1];
    } else {
      pc += arg_sb(i);
    }
    VM_NEXT;
  }
  VM_CASE(OP_TFORLOOP) {
    PROTECT;
    Value kv[2];
    kv[0] = ra[1];
    if (tab_next(L, ra->v.h, kv)) {
      ra[1] = kv[0];
      ra[2] = kv[1];
      pc += arg_sb(i);
    }
    VM_NEXT;
  }
  VM_CASE(OP_SETLIST) {
    PROTECT;
    Table *h = ra->v.h;
    int n = arg_b(i), first = arg_c(i);
    for (int j = 1; j <= n; j++) *tab_setint(L, h, first + j) = ra[j];
    VM_NEXT;
  }
  VM_CASE(OP_CLOSURE) {
    PROTECT;
    Proto *p = cl->p->p[arg_b(i)];
    Closure *c = fn_newLua(L, p);
    Value *up = cl_upvals(c);
    for (int j = 0; j < p->nups; j++) up[j] = ra[j];
    set_closure(ra, c);
    gc_check(L);
    VM_NEXT;
  }
#if !VM_LABELS
  default:  // the compiler makes no such instruction: the state is broken
    eng_assert(!"an opcode without a case");
    std::abort();
}
}
#endif
}

void vm_execute(lua_State *L, CallInfo *entry) {
  while (!(L->ci->linehook ? vm_run<true>(L, entry) : vm_run<false>(L, entry))) {}
}

}  // namespace eng
