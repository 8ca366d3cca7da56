// Code generation for expressions, jumps and constants.
//
// Trees are walked recursively, except along chains that a flat source
// line can make arbitrarily long: the left operands of left-associative
// operators and the operands of `..'. Those are walked in loops, so their
// length is bounded by memory alone; every other level of a tree is one
// level of nesting that the parser bounds.
//
// Registers are used as a stack: the active locals hold 0..nactvar-1,
// temporaries are taken from freereg upward (cg_reserve) and given back
// in the reverse order; maxstack records the highest use. Jumps whose
// target is not known yet form a list linked through their B fields (the
// next jump's pc + 1, 0 ends it), patched once the target is known.
#include "calls.h"
#include "compiler.h"
#include "mem.h"
#include "strtab.h"
#include "table.h"

namespace eng {

void cg_error(FuncState *fs, const char *msg) { lex_error(fs->ls, msg); }

int cg_emit(FuncState *fs, Instruction i, int line) {
  Proto *f = fs->f;
  lua_State *L = fs->ls->L;
  if (fs->pc >= f->ncode || fs->pc >= f->sizelines) {
    if (fs->pc >= (1 << 26)) cg_error(fs, "code size overflow");
    f->code = mem_growvector(L, f->code, &f->ncode, fs->pc, 1 << 26);
    f->lines = mem_growvector(L, f->lines, &f->sizelines, fs->pc, 1 << 26);
  }
  if (line < fs->lastline) line = fs->lastline;
  fs->lastline = line;
  f->code[fs->pc] = i;
  f->lines[fs->pc] = line;
  return fs->pc++;
}

int cg_label(FuncState *fs) { return fs->pc; }

void cg_reserve(FuncState *fs, int n) {
  fs->freereg += n;
  if (fs->freereg > MAX_REGS) cg_error(fs, "function or expression too complex");
  if (fs->freereg > fs->f->maxstack) fs->f->maxstack = uint8_t(fs->freereg);
}

// --- jumps: unpatched jumps are linked through B (next pc + 1, 0 ends) -------

int cg_jump(FuncState *fs, int line) { return cg_emit(fs, make_abc(OP_JMP, 0, 0, 0), line); }

static int jump_next(FuncState *fs, int pc) {
  int b = arg_b(fs->f->code[pc]);
  return b == 0 ? NO_JUMP : b - 1;
}

int cg_concatjumps(FuncState *fs, int l1, int l2) {
  if (l2 == NO_JUMP) return l1;
  if (l1 == NO_JUMP) return l2;
  int last = l1;
  for (int n; (n = jump_next(fs, last)) != NO_JUMP;) last = n;
  fs->f->code[last] = set_b(fs->f->code[last], l2 + 1);
  return l1;
}

static void set_target(FuncState *fs, int pc, int target) {
  int offset = target - (pc + 1);
  if (offset > JUMP_BIAS || offset < -JUMP_BIAS) cg_error(fs, "control structure too long");
  fs->f->code[pc] = set_b(fs->f->code[pc], offset + JUMP_BIAS);
}

void cg_patch(FuncState *fs, int list, int target) {
  while (list != NO_JUMP) {
    int next = jump_next(fs, list);
    set_target(fs, list, target);
    list = next;
  }
}

void cg_patchhere(FuncState *fs, int list) {
  if (list != NO_JUMP) cg_patch(fs, list, cg_label(fs));
}

// --- constants -------------------------------------------------------------

static int add_constant(FuncState *fs, const Value *v) {
  Proto *f = fs->f;
  lua_State *L = fs->ls->L;
  if (fs->nk >= MAX_ARG_B) cg_error(fs, "constant table overflow");
  if (fs->nk >= f->nk) {
    int old = f->nk;
    f->k = mem_growvector(L, f->k, &f->nk, fs->nk, MAX_ARG_B);
    for (int i = old; i < f->nk; i++) set_nil(&f->k[i]);
  }
  f->k[fs->nk] = *v;
  return fs->nk++;
}

static int lookup_constant(FuncState *fs, const Value *v) {
  const Value *idx = tab_get(fs->kmap, v);
  if (idx->tt == T_NUMBER) return int(idx->v.n);
  int n = add_constant(fs, v);
  set_num(tab_set(fs->ls->L, fs->kmap, v), n);
  return n;
}

int cg_stringk(FuncState *fs, TString *s) {
  Value v;
  set_str(&v, s);
  return lookup_constant(fs, &v);
}

int cg_numberk(FuncState *fs, double n) {
  Value v;
  set_num(&v, n);
  return lookup_constant(fs, &v);
}

static int nilk(FuncState *fs) {
  if (fs->nilk < 0) {
    Value v;
    set_nil(&v);
    fs->nilk = add_constant(fs, &v);
  }
  return fs->nilk;
}

// --- expressions -------------------------------------------------------------

bool cg_multistep(const Exp *e) { return e->kind == E_AND || e->kind == E_OR || e->kind == E_CTOR; }

int cg_tonextreg(FuncState *fs, Exp *e) {
  int reg = fs->freereg;
  cg_reserve(fs, 1);
  cg_toreg(fs, e, reg);
  return reg;
}

int cg_toanyreg(FuncState *fs, Exp *e) {
  if (e->kind == E_LOCAL) return e->info;
  return cg_tonextreg(fs, e);
}

int cg_tork(FuncState *fs, Exp *e) {
  int k = -1;
  switch (e->kind) {
    case E_NUM: k = cg_numberk(fs, e->num); break;
    case E_STR: k = cg_stringk(fs, e->str); break;
    case E_NIL: k = nilk(fs); break;
    default: return cg_toanyreg(fs, e);
  }
  if (k + RK_CONST <= MAX_ARG_B) return k + RK_CONST;
  int reg = fs->freereg;
  cg_reserve(fs, 1);
  cg_emit(fs, make_abc(OP_LOADK, reg, k, 0), e->line);
  return reg;
}

// True if reg is the topmost register and holds no local variable, so
// work may start in it.
static bool is_top_temp(FuncState *fs, int reg) { return reg == fs->freereg - 1 && reg >= fs->nactvar; }

static void constructor(FuncState *fs, Exp *e, int reg) {
  int t = reg;
  if (!is_top_temp(fs, reg)) {
    t = fs->freereg;
    cg_reserve(fs, 1);
  }
  int nlist = e->info > MAX_ARG_B ? MAX_ARG_B : e->info;
  int nrec = e->n > MAX_ARG_B ? MAX_ARG_B : e->n;
  cg_emit(fs, make_abc(OP_NEWTABLE, t, nlist, nrec), e->line);
  int pending = 0, stored = 0;
  auto flush = [&](int line) {
    if (pending == 0) return;
    cg_emit(fs, make_abc(OP_SETLIST, t, pending, stored), line);
    stored += pending;
    pending = 0;
    fs->freereg = t + 1;
  };
  for (Exp *it = e->list, *prev = nullptr; it; prev = it, it = it->next) {
    if (it->kind == E_RECITEM) {
      if (prev) flush(prev->line);  // the list part ends at its last item
      int save = fs->freereg;
      int k = cg_tork(fs, it->a);
      int v = cg_tork(fs, it->b);
      cg_emit(fs, make_abc(OP_RAWSET, t, k, v), it->line);
      fs->freereg = save;
    } else {
      if (stored + pending >= MAX_ARG_B)
        cg_error(fs, "too many elements in a table constructor (limit=16777214)");
      cg_tonextreg(fs, it);
      if (++pending == LIST_FLUSH) flush(it->line);
    }
  }
  flush(e->opline);
  if (t != reg) cg_emit(fs, make_abc(OP_MOVE, reg, t, 0), e->line);
}

static void closure(FuncState *fs, Exp *e, int reg) {
  if (e->n == 0) {
    cg_emit(fs, make_abc(OP_CLOSURE, reg, e->info, 0), e->line);
    return;
  }
  int base = is_top_temp(fs, reg) ? reg : fs->freereg;
  if (base == reg) fs->freereg = reg;
  for (Exp *u = e->list; u; u = u->next) cg_tonextreg(fs, u);
  cg_emit(fs, make_abc(OP_CLOSURE, base, e->info, 0), e->line);
  if (base != reg) cg_emit(fs, make_abc(OP_MOVE, reg, base, 0), e->line);
}

// The nodes of a chain that continues through the left operand while
// `more' holds, bottom first: (((x op a) op b) op c) gives the nodes of
// `op a', `op b', `op c'. The bottom operand x is spine[0]->a.
struct Spine {
  Exp **node;
  int n;
  Exp *inline_nodes[16];
};

template <typename Pred>
static void collect_spine(FuncState *fs, Exp *e, Pred more, Spine *s) {
  int n = 1;
  for (Exp *x = e->a; more(x); x = x->a) n++;
  s->n = n;
  s->node = n <= 16 ? s->inline_nodes
                    : static_cast<Exp **>(arena_alloc(fs->ls->L->arena, sizeof(Exp *) * size_t(n)));
  for (Exp *x = e; n > 0; x = x->a) s->node[--n] = x;
}

static bool is_leaf(const Exp *e) {
  return e->kind == E_LOCAL || e->kind == E_NUM || e->kind == E_STR || e->kind == E_NIL;
}

// A constant or local operand needs no instruction of its own, unless the
// line where it is read is earlier than the line of its user: that line
// then gets one (a load), so that line hooks see it as they would see a
// value pushed when it is read.
static int operand_rk(FuncState *fs, Exp *a, const Exp *user, int reg) {
  if (!is_leaf(a) || a->line >= user->line) return cg_tork(fs, a);
  if (!is_top_temp(fs, reg)) return cg_tonextreg(fs, a);
  cg_toreg(fs, a, reg);
  return reg;
}

// A left operand that needs work is computed in reg itself, so that long
// chains of operators use two registers.
static void binop(FuncState *fs, Exp *e, int reg) {
  if (!is_top_temp(fs, reg) || is_leaf(e->a)) {
    int b = operand_rk(fs, e->a, e, reg);
    int c = cg_tork(fs, e->b);
    cg_emit(fs, make_abc(OpCode(e->op), reg, b, c), e->line);
    return;
  }
  Spine s;
  collect_spine(
      fs, e, [](const Exp *x) { return x->kind == E_BINOP && !is_leaf(x->a); }, &s);
  cg_toreg(fs, s.node[0]->a, reg);
  for (int i = 0; i < s.n; i++) {
    Exp *x = s.node[i];
    int save = fs->freereg;
    int c = cg_tork(fs, x->b);
    cg_emit(fs, make_abc(OpCode(x->op), reg, reg, c), x->line);
    fs->freereg = save;
  }
}

// reg = R(t)[key], key's operand in k (cg_tork): a string constant takes
// the field read.
static void emit_index(FuncState *fs, int reg, int t, const Exp *key, int k, int line) {
  if (key->kind == E_STR && k >= RK_CONST) cg_emit(fs, make_abc(OP_GETFIELD, reg, t, k - RK_CONST), line);
  else cg_emit(fs, make_abc(OP_GETTABLE, reg, t, k), line);
}

// a.b.c...: like operators, a chain of fields is read in reg itself.
static void index(FuncState *fs, Exp *e, int reg) {
  if (!is_top_temp(fs, reg) || e->a->kind == E_LOCAL) {
    int t = e->a->kind == E_LOCAL ? operand_rk(fs, e->a, e, reg) : cg_toanyreg(fs, e->a);
    int k = cg_tork(fs, e->b);
    emit_index(fs, reg, t, e->b, k, e->line);
    return;
  }
  Spine s;
  collect_spine(
      fs, e, [](const Exp *x) { return x->kind == E_INDEX && x->a->kind != E_LOCAL; }, &s);
  cg_toreg(fs, s.node[0]->a, reg);
  for (int i = 0; i < s.n; i++) {
    Exp *x = s.node[i];
    int save = fs->freereg;
    int k = cg_tork(fs, x->b);
    emit_index(fs, reg, reg, x->b, k, x->line);
    fs->freereg = save;
  }
}

static bool is_logical(const Exp *x) { return x->kind == E_AND || x->kind == E_OR; }

static void logical(FuncState *fs, Exp *e, int reg) {
  Spine s;
  collect_spine(fs, e, is_logical, &s);
  cg_toreg(fs, s.node[0]->a, reg);
  for (int i = 0; i < s.n; i++) {
    Exp *x = s.node[i];
    cg_emit(fs, make_abc(x->kind == E_OR ? OP_TESTNIL : OP_TEST, reg, 0, 0), x->opline);
    int j = cg_jump(fs, x->opline);
    cg_toreg(fs, x->b, reg);
    cg_patchhere(fs, j);
  }
}

// Operands go to consecutive registers and are joined at once; a chain
// longer than CONCAT_CHUNK is joined in steps from the left, each step
// keeping its result in the first register.
static void concat(FuncState *fs, Exp *e, int reg) {
  int first = fs->freereg;
  int pending = 0;
  for (Exp *o = e->list, *prev = nullptr; o; prev = o, o = o->next) {
    if (pending == CONCAT_CHUNK) {
      cg_emit(fs, make_abc(OP_CONCAT, first, first, fs->freereg - 1), prev->line);
      fs->freereg = first + 1;
      pending = 1;
    }
    cg_tonextreg(fs, o);
    pending++;
  }
  cg_emit(fs, make_abc(OP_CONCAT, reg, first, fs->freereg - 1), e->line);
}

void cg_toreg(FuncState *fs, Exp *e, int reg) {
  int save = fs->freereg;
  switch (e->kind) {
    case E_NIL: cg_emit(fs, make_abc(OP_LOADNIL, reg, 1, 0), e->line); break;
    case E_NUM: cg_emit(fs, make_abc(OP_LOADK, reg, cg_numberk(fs, e->num), 0), e->line); break;
    case E_STR: cg_emit(fs, make_abc(OP_LOADK, reg, cg_stringk(fs, e->str), 0), e->line); break;
    case E_LOCAL:
      if (e->info != reg) cg_emit(fs, make_abc(OP_MOVE, reg, e->info, 0), e->line);
      break;
    case E_UPVAL: cg_emit(fs, make_abc(OP_GETUPVAL, reg, e->info, 0), e->line); break;
    case E_GLOBAL: cg_emit(fs, make_abc(OP_GETGLOBAL, reg, cg_stringk(fs, e->str), 0), e->line); break;
    case E_INDEX: index(fs, e, reg); break;
    case E_CALL:
      if (is_top_temp(fs, reg)) {
        fs->freereg = reg;
        cg_call(fs, e, 1);
      } else {
        int base = cg_call(fs, e, 1);
        cg_emit(fs, make_abc(OP_MOVE, reg, base, 0), e->line);
      }
      break;
    case E_FUNC: closure(fs, e, reg); break;
    case E_BINOP: binop(fs, e, reg); break;
    case E_UNOP: {
      int b = cg_toanyreg(fs, e->a);
      cg_emit(fs, make_abc(OpCode(e->op), reg, b, 0), e->line);
      break;
    }
    case E_AND:
    case E_OR: logical(fs, e, reg); break;
    case E_CONCAT: concat(fs, e, reg); break;
    case E_CTOR: constructor(fs, e, reg); break;
    case E_RECITEM: break;
  }
  fs->freereg = save;
}

int cg_call(FuncState *fs, Exp *e, int nresults) {
  int base = fs->freereg;
  int nargs = e->n;
  if (e->str) {
    int o = cg_toanyreg(fs, e->a);
    int k = cg_stringk(fs, e->str);
    if (fs->freereg < base + 2) cg_reserve(fs, base + 2 - fs->freereg);
    if (k + RK_CONST <= MAX_ARG_B) {
      cg_emit(fs, make_abc(OP_SELF, base, o, k + RK_CONST), e->opline);
    } else {
      Exp key{};
      key.kind = E_STR;
      key.str = e->str;
      key.line = e->opline;
      int kr = cg_tork(fs, &key);
      cg_emit(fs, make_abc(OP_SELF, base, o, kr), e->opline);
      fs->freereg = base + 2;
    }
    nargs++;
  } else {
    cg_tonextreg(fs, e->a);
  }
  bool open = false;
  for (Exp *arg = e->list; arg; arg = arg->next) {
    if (!arg->next && arg->kind == E_CALL) {
      cg_call(fs, arg, LUA_MULTRET);
      open = true;
    } else {
      cg_tonextreg(fs, arg);
    }
  }
  cg_emit(fs, make_abc(OP_CALL, base, open ? 0 : nargs + 1, nresults == LUA_MULTRET ? 0 : nresults + 1),
          e->line);
  fs->freereg = base;
  if (nresults > 0) cg_reserve(fs, nresults);
  return base;
}

bool cg_explist(FuncState *fs, Exp *list, int want) {
  int base = fs->freereg;
  int n = 0;
  for (Exp *e = list; e; e = e->next) {
    if (!e->next && e->kind == E_CALL) {
      if (want == LUA_MULTRET) {
        cg_call(fs, e, LUA_MULTRET);
        return true;
      }
      int need = want - n > 0 ? want - n : 0;
      cg_call(fs, e, need);
      n += need;
      break;
    }
    cg_tonextreg(fs, e);
    n++;
  }
  if (want != LUA_MULTRET) {
    if (n < want) {
      cg_emit(fs, make_abc(OP_LOADNIL, base + n, want - n, 0), fs->ls->lastline);
      cg_reserve(fs, want - n);
    }
    fs->freereg = base + want;
  }
  return false;
}

// --- conditions ----------------------------------------------------------------

static bool is_comparison(const Exp *e) { return e->kind == E_BINOP && e->op >= OP_EQV && e->op <= OP_GEV; }

// Emits a comparison followed by a jump taken when the comparison's value is `when`.
static int compare_jump(FuncState *fs, Exp *e, bool when) {
  int save = fs->freereg;
  int b = operand_rk(fs, e->a, e, -1);
  int c = cg_tork(fs, e->b);
  fs->freereg = save;
  OpCode op = OP_EQ;
  bool sense = true;
  switch (e->op) {
    case OP_EQV: op = OP_EQ; break;
    case OP_NEV:
      op = OP_EQ;
      sense = false;
      break;
    case OP_LTV: op = OP_LT; break;
    case OP_LEV: op = OP_LE; break;
    case OP_GTV: op = OP_GT; break;
    default: op = OP_GE; break;
  }
  int a = sense == when ? 1 : 0;
  if (op == OP_EQ && b < RK_CONST && c >= RK_CONST)
    cg_emit(fs, make_abc(OP_EQK, a, b, c - RK_CONST), e->line);
  else cg_emit(fs, make_abc(op, a, b, c), e->line);
  return cg_jump(fs, e->line);
}

static int test_jump(FuncState *fs, Exp *e, bool when) {
  int save = fs->freereg;
  int r = cg_toanyreg(fs, e);
  fs->freereg = save;
  cg_emit(fs, make_abc(when ? OP_TESTNIL : OP_TEST, r, 0, 0), e->line);
  return cg_jump(fs, e->line);
}

// Jumps taken when the truth of e is `when'.
static int jump_if(FuncState *fs, Exp *e, bool when) {
  switch (e->kind) {
    case E_NIL: return when ? NO_JUMP : cg_jump(fs, e->line);
    case E_NUM:
    case E_STR: return when ? cg_jump(fs, e->line) : NO_JUMP;
    case E_UNOP:
      if (e->op == OP_NOT) return jump_if(fs, e->a, !when);
      break;
    case E_AND:
    case E_OR: {
      // Each node's left operand is tested for the sense that lets the
      // node's own outcome be decided: false for `and', true for `or'.
      Spine s;
      collect_spine(fs, e, is_logical, &s);
      int list = jump_if(fs, s.node[0]->a, s.node[0]->kind == E_OR);
      for (int i = 0; i < s.n; i++) {
        bool left = s.node[i]->kind == E_OR;
        bool need = i + 1 < s.n ? s.node[i + 1]->kind == E_OR : when;
        int right = jump_if(fs, s.node[i]->b, need);
        if (left == need) {
          list = cg_concatjumps(fs, right, list);
        } else {
          cg_patchhere(fs, list);
          list = right;
        }
      }
      return list;
    }
    default: break;
  }
  if (is_comparison(e)) return compare_jump(fs, e, when);
  return test_jump(fs, e, when);
}

int cg_jumpiffalse(FuncState *fs, Exp *e) { return jump_if(fs, e, false); }

int cg_jumpiftrue(FuncState *fs, Exp *e) { return jump_if(fs, e, true); }

}  // namespace eng
