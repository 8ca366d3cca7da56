// Recursive-descent parser. Expressions are built as small trees and then
// compiled; statements are compiled as they are read.
#include "parser.h"

#include <cstdio>

#include "calls.h"
#include "compiler.h"
#include "function.h"
#include "mem.h"
#include "strtab.h"
#include "table.h"

namespace eng {

// --- arena -------------------------------------------------------------------

void *arena_alloc(Arena *a, size_t n) {
  // Sizes round up to a multiple of 16, so that every block's used count, and with it each
  // returned pointer, keeps 16-byte steps: a request of 20 bytes takes 32.
  n = (n + 15) & ~size_t(15);
  Arena::Block *b = a->head;
  if (!b || b->used + n > b->size) {
    // A request above 8192 bytes gets a block of exactly its own size. Whatever room was left in
    // the previous head block is no longer used, since only the head is tried.
    size_t size = n > 8192 ? n : 8192;
    // The 16 spare bytes cover rounding the header up to a multiple of 16 below, which moves the
    // data by at most 15 bytes. mem_alloc raises on failure, so the list still holds its old head
    // then.
    b = static_cast<Arena::Block *>(mem_alloc(a->L, sizeof(Arena::Block) + 16 + size));
    b->prev = a->head;
    b->size = size;
    b->used = 0;
    a->head = b;
  }
  char *base = reinterpret_cast<char *>(b) + ((sizeof(Arena::Block) + 15) & ~size_t(15));
  void *p = base + b->used;
  b->used += n;
  return p;
}

// Frees the blocks from newest to oldest, which ends the life of every node and target array taken
// from the arena at once.
void arena_release(Arena *a) {
  while (Arena::Block *b = a->head) {
    // The link is read before the block that holds it is freed.
    a->head = b->prev;
    // The size must repeat the sum used in arena_alloc, because mem_free picks the block's home
    // and adjusts the total from it.
    mem_free(a->L, b, sizeof(Arena::Block) + 16 + b->size);
  }
}

// --- helpers ---------------------------------------------------------------

static const char *const EXPR_DEPTH = "function or expression too complex";

// Arena memory arrives with leftover bytes, so the node is zeroed: children, list links, counts
// and height start empty, and callers fill in just what their kind needs. The line is that of the
// last token consumed, so whether a caller calls next before or after this decides the line the
// node gets.
static Exp *new_exp(LexState *ls, ExpKind kind) {
  Exp *e = static_cast<Exp *>(arena_alloc(ls->L->arena, sizeof(Exp)));
  memset(static_cast<void *>(e), 0, sizeof(Exp));
  e->kind = kind;
  e->line = ls->lastline;
  return e;
}

// Sets the height of e: the code generator follows the chains of left
// operands in loops, any other child is one level deeper.
static void set_height(LexState *ls, Exp *e, int h) {
  // Bounding the height here bounds how deep a later recursive walk of the tree can go. lex_error
  // does not return, so no node ever holds a height over the limit.
  if (h > MAX_HEIGHT) lex_error(ls, EXPR_DEPTH);
  e->height = h;
}

// Gives 0 for an empty list, so a call without arguments or an empty constructor counts as if its
// children were leaves.
static int max_height(const Exp *list) {
  int h = 0;
  for (; list; list = list->next)
    if (list->height > h) h = list->height;
  return h;
}

// A node that only names a value gets its code where its user takes it over.
static void discharge(Exp *e, int line) {
  switch (e->kind) {
    case E_NIL:
    case E_NUM:
    case E_STR:
    case E_LOCAL:
    case E_UPVAL:
    case E_GLOBAL:
    case E_INDEX: e->line = line; break;
    // Calls, operators and constructors keep the line they were given when they were built.
    default: break;
  }
}

static void next(LexState *ls) { lex_next(ls); }

// Consumes the token only on a match, so callers can use it both for optional separators and as a
// loop condition.
static bool testnext(LexState *ls, int c) {
  if (ls->t.tok != c) return false;
  next(ls);
  return true;
}

[[noreturn]] static void error_expected(LexState *ls, int tok) {
  char t[40], msg[64];
  lex_tokentext(ls, tok, t, sizeof t);
  snprintf(msg, sizeof msg, "`%s' expected", t);
  lex_error(ls, msg);
}

static void check(LexState *ls, int c) {
  if (ls->t.tok != c) error_expected(ls, c);
  next(ls);
}

static void check_match(LexState *ls, int what, int who, int line) {
  if (testnext(ls, what)) return;
  // When the opening token is on the line now being read, naming it would add nothing, so the
  // short message is used.
  if (line == ls->linenumber) error_expected(ls, what);
  char w1[40], w2[40], msg[128];
  lex_tokentext(ls, what, w1, sizeof w1);
  lex_tokentext(ls, who, w2, sizeof w2);
  snprintf(msg, sizeof msg, "`%s' expected (to close `%s' at line %d)", w1, w2, line);
  lex_error(ls, msg);
}

static TString *check_name(LexState *ls) {
  if (ls->t.tok != TK_NAME) lex_error(ls, "<name> expected");
  // The string is taken out first because next replaces ls->t.
  TString *s = ls->t.str;
  next(ls);
  return s;
}

// Counts the recursion that passes through expr, unary operators and powers. The count runs on
// into nested function bodies, and an error leaves it raised, which is harmless to the next chunk
// because parse_chunk sets it again.
static void enter_exp(LexState *ls) {
  if (++ls->expdepth > MAX_EXP_NEST) lex_error(ls, EXPR_DEPTH);
}
static void leave_exp(LexState *ls) { ls->expdepth--; }

// Raises the depth and reports when it passes the limit; body and chunk lower it again on their
// normal way out.
static void enter_nest(LexState *ls, int *depth, int limit, const char *what) {
  if (++*depth <= limit) return;
  char msg[64];
  snprintf(msg, sizeof msg, "too many nested %s (limit=%d)", what, limit);
  lex_error(ls, msg);
}

[[noreturn]] static void scope_error(LexState *ls, const char *msg, TString *name) {
  lex_errortext(ls, msg, str_data(name));
}

// --- variables ---------------------------------------------------------------

static void new_localvar(LexState *ls, TString *name, int n) {
  // Records a variable without making it visible. n is its place among the variables still
  // waiting, so a list passes 0, 1, 2 and so on, and adjust_localvars must later activate them in
  // that order. Until then find_local does not see the name.
  FuncState *fs = ls->fs;
  if (fs->nactvar + n + 1 > MAX_LOCALS) lex_error(ls, "too many local variables (limit=200)");
  Proto *f = fs->f;
  if (fs->nlocvars >= f->nlocvars) {
    // While the function is being read, f->nlocvars is the capacity of the array and fs->nlocvars
    // the number in use; close_func makes them equal.
    f->locvars = mem_growvector(ls->L, f->locvars, &f->nlocvars, fs->nlocvars, 1 << 24);
  }
  LocVar *v = &f->locvars[fs->nlocvars];
  v->name = name;
  v->startpc = v->endpc = 0;
  // actvar maps an active slot, which is also the variable's register, to its entry in locvars.
  // The entry outlives the scope, the slot is reused.
  fs->actvar[fs->nactvar + n] = fs->nlocvars++;
}

static void new_localvarz(LexState *ls, const char *name, int n) {
  new_localvar(ls, str_newz(ls->L, name), n);
}

static void adjust_localvars(LexState *ls, int nvars) {
  // Makes the next nvars waiting variables visible, starting at the instruction to be emitted
  // next.
  FuncState *fs = ls->fs;
  while (nvars--) fs->f->locvars[fs->actvar[fs->nactvar++]].startpc = fs->pc;
}

// Ends the newest variables first until tolevel remain. Their registers are not released here;
// callers reset freereg themselves.
static void remove_vars(FuncState *fs, int tolevel) {
  while (fs->nactvar > tolevel) fs->f->locvars[fs->actvar[--fs->nactvar]].endpc = fs->pc;
}

static int find_local(FuncState *fs, TString *name) {
  // Searching from the newest slot down lets an inner variable hide an outer one of the same name.
  // Names are interned, so comparing pointers is enough, and the index returned serves directly as
  // the register.
  for (int i = fs->nactvar - 1; i >= 0; i--)
    if (fs->f->locvars[fs->actvar[i]].name == name) return i;
  return -1;
}

// Resolves a plain name to a register of the current function or to a global. A name that is local
// to any enclosing function is an error rather than a silent global, since such a value is reached
// with `%name`.
static Exp *single_var(LexState *ls, TString *name) {
  FuncState *fs = ls->fs;
  int reg = find_local(fs, name);
  Exp *e;
  if (reg >= 0) {
    e = new_exp(ls, E_LOCAL);
    e->info = reg;
    e->str = name;
    return e;
  }
  for (FuncState *up = fs->prev; up; up = up->prev)
    if (find_local(up, name) >= 0) scope_error(ls, "cannot access a variable in outer scope", name);
  e = new_exp(ls, E_GLOBAL);
  e->str = name;
  return e;
}

static Exp *upvalue(LexState *ls, TString *name) {
  // Resolves `%name` to an index in the current function's upvalue list, adding an entry on first
  // use. The entry notes where the enclosing function finds the value, and body turns it into an
  // expression when the inner function is complete.
  FuncState *fs = ls->fs;
  if (find_local(fs, name) >= 0)
    scope_error(ls, "upvalue must be global or local to immediately outer scope", name);
  if (fs->prev == nullptr) scope_error(ls, "cannot access upvalue in main", name);
  int idx = -1;
  // Repeated uses of a name share one entry, so at most one entry matches.
  for (int i = 0; i < fs->nups; i++)
    if (fs->ups[i].name == name) idx = i;
  if (idx < 0) {
    int reg = find_local(fs->prev, name);
    // A name missing from the immediately enclosing function may still be local further out, which
    // is an error; if it is local nowhere, it is taken as a global.
    if (reg < 0)
      for (FuncState *up = fs->prev->prev; up; up = up->prev)
        if (find_local(up, name) >= 0)
          scope_error(ls, "upvalue must be global or local to immediately outer scope", name);
    if (fs->nups >= MAX_UPVALS) lex_error(ls, "too many upvalues (limit=32)");
    idx = fs->nups++;
    fs->ups[idx].name = name;
    fs->ups[idx].global = reg < 0;
    // This is -1 for a global, and body reads it only when the global flag is clear.
    fs->ups[idx].reg = reg;
  }
  Exp *e = new_exp(ls, E_UPVAL);
  e->info = idx;
  e->str = name;
  return e;
}

// --- functions ---------------------------------------------------------------

static void open_func(LexState *ls, FuncState *fs) {
  // Starts a new function and makes it the current one. fs lives on the stack of the caller, body
  // or parse_chunk, so close_func has to unlink it from ls before that caller returns.
  lua_State *L = ls->L;
  Proto *f = fn_newproto(L);
  fs->f = f;
  fs->prev = ls->fs;
  fs->ls = ls;
  fs->kmap = tab_new(L, 0, 0);
  fs->nilk = -1;
  fs->pc = fs->nk = fs->np = fs->nlocvars = 0;
  fs->lastline = 0;
  fs->freereg = fs->nactvar = fs->nups = 0;
  fs->bl = nullptr;
  f->source = ls->source;
  f->maxstack = 2;
  ls->fs = fs;
}

// Cuts an array from its capacity to the n elements in use and stores n as its size, which is the
// size a later free must pass. With n equal to 0 mem_realloc frees the block and the pointer
// becomes null.
template <typename T>
static void shrink(lua_State *L, T **v, int *cap, int n) {
  if (*cap == n) return;
  *v = static_cast<T *>(mem_realloc(L, *v, size_t(*cap) * sizeof(T), size_t(n) * sizeof(T)));
  *cap = n;
}

static Proto *close_func(LexState *ls) {
  lua_State *L = ls->L;
  FuncState *fs = ls->fs;
  Proto *f = fs->f;
  // A return without values (B is 1) ends every function, even after an explicit return, so
  // control that reaches the end of the body has somewhere to stop.
  cg_emit(fs, make_abc(OP_RETURN, 0, 1, 0), ls->lastline);
  // Variables still active, such as parameters, end after that return, so this runs before locvars
  // is cut to size.
  remove_vars(fs, 0);
  shrink(L, &f->code, &f->ncode, fs->pc);
  shrink(L, &f->lines, &f->sizelines, fs->pc);
  shrink(L, &f->k, &f->nk, fs->nk);
  shrink(L, &f->p, &f->np, fs->np);
  shrink(L, &f->locvars, &f->nlocvars, fs->nlocvars);
  f->nups = uint8_t(fs->nups);
  // The enclosing function becomes current again. The FuncState itself stays readable, and body
  // still takes the upvalue list from it.
  ls->fs = fs->prev;
  return f;
}

static void chunk(LexState *ls);
static Exp *expr(LexState *ls);

// Reads parameters and body into a new prototype, adds that to the enclosing function and returns
// an E_FUNC node whose list says how to fetch each upvalue. For `function o:m(a, b, ...)`, self, a
// and b take registers 0 to 2, numparams is 3 and arg takes register 3.
static Exp *body(LexState *ls, bool needself, int line) {
  enter_nest(ls, &ls->funcdepth, MAX_FUNC_NEST, "functions");
  FuncState nfs;
  open_func(ls, &nfs);
  nfs.f->linedefined = line;
  check(ls, '(');
  if (needself) {
    // self is activated at once, so the written parameters count their waiting places from 0 again
    // and land after it.
    new_localvarz(ls, "self", 0);
    adjust_localvars(ls, 1);
  }
  bool vararg = false;
  int np = 0;
  if (ls->t.tok != ')') {
    for (;;) {
      if (ls->t.tok == TK_DOTS) {
        next(ls);
        vararg = true;
        break;
      }
      if (ls->t.tok != TK_NAME) lex_error(ls, "<name> or `...' expected");
      new_localvar(ls, check_name(ls), np++);
      if (!testnext(ls, ',')) break;
    }
  }
  adjust_localvars(ls, np);
  // checked once the list is read, so the message shows the token after it
  if (nfs.nactvar > MAX_PARAMS) lex_error(ls, "too many parameters (limit=100)");
  // Taken before arg is added, so the count covers self and the named parameters but not arg.
  nfs.f->numparams = uint8_t(nfs.nactvar);
  nfs.f->is_vararg = vararg;
  if (vararg) {
    new_localvarz(ls, "arg", 0);
    adjust_localvars(ls, 1);
  }
  // The parameters already occupy their registers on entry, so temporaries have to start above
  // them.
  cg_reserve(&nfs, nfs.nactvar);
  check(ls, ')');
  chunk(ls);
  check_match(ls, TK_END, TK_FUNCTION, line);
  Proto *f = close_func(ls);
  // close_func has switched ls->fs, so this is the enclosing function, while nfs is the one just
  // finished.
  FuncState *fs = ls->fs;
  Proto *pf = fs->f;
  if (fs->np >= MAX_ARG_B) lex_error(ls, "constant table overflow");
  if (fs->np >= pf->np) {
    int old = pf->np;
    pf->p = mem_growvector(ls->L, pf->p, &pf->np, fs->np, MAX_ARG_B);
    // pf->np already counts the new slots, so those without a prototype yet must hold null instead
    // of leftover bytes.
    for (int i = old; i < pf->np; i++) pf->p[i] = nullptr;
  }
  pf->p[fs->np] = f;
  Exp *e = new_exp(ls, E_FUNC);
  e->info = fs->np++;
  e->n = nfs.nups;
  Exp **tail = &e->list;
  // The sources are listed in index order and name things as the enclosing function sees them: its
  // own register or a global. They are therefore evaluated when the closure is created, not when
  // the inner function runs.
  for (int i = 0; i < nfs.nups; i++) {
    Exp *src;
    if (nfs.ups[i].global) {
      src = new_exp(ls, E_GLOBAL);
      src->str = nfs.ups[i].name;
    } else {
      src = new_exp(ls, E_LOCAL);
      src->info = nfs.ups[i].reg;
    }
    *tail = src;
    tail = &src->next;
  }
  ls->funcdepth--;
  return e;
}

// --- expressions -------------------------------------------------------------

static Exp *explist(LexState *ls, int *n) {
  // Reads one or more expressions, chained through next, and leaves their count in n. The next
  // field of a node must be unused until then, which holds for an expression just read.
  Exp *head = expr(ls), *tail = head;
  *n = 1;
  while (testnext(ls, ',')) {
    tail->next = expr(ls);
    tail = tail->next;
    ++*n;
  }
  return head;
}

static Exp *constructor(LexState *ls);

// Completes a call node whose a field, the called value, is already set. The arguments are a
// parenthesized list, a single constructor or a single string; for `f()` the list stays null and n
// stays 0 from new_exp.
static Exp *call_args(LexState *ls, Exp *call) {
  // Kept before the parenthesis is consumed, for the message about a missing one.
  int line = ls->linenumber;
  switch (ls->t.tok) {
    case '(': {
      next(ls);
      if (ls->t.tok != ')') call->list = explist(ls, &call->n);
      check_match(ls, ')', '(', line);
      break;
    }
    case '{':
      call->list = constructor(ls);
      call->n = 1;
      break;
    case TK_STRING: {
      TString *str = ls->t.str;
      next(ls);
      Exp *s = new_exp(ls, E_STR);
      s->str = str;
      call->list = s;
      call->n = 1;
      break;
    }
    default: lex_error(ls, "function arguments expected");
  }
  call->line = ls->lastline;
  int h = max_height(call->list);
  // The called value counts as a deeper child, so each link of a chain such as `f()()()` adds one
  // level, unlike a chain of fields.
  if (call->a->height > h) h = call->a->height;
  set_height(ls, call, h + 1);
  return call;
}

// Reads a name or `%name` and then as many fields, indexes and calls as follow, each wrapping the
// expression so far. The token tests mean that neither a string nor a parenthesized expression can
// take a suffix.
static Exp *suffixed(LexState *ls) {
  Exp *e;
  if (ls->t.tok == '%') {
    next(ls);
    e = upvalue(ls, check_name(ls));
  } else if (ls->t.tok == TK_NAME) {
    e = single_var(ls, check_name(ls));
  } else {
    lex_error(ls, "<expression> expected");
  }
  for (;;) {
    switch (ls->t.tok) {
      case '.': {
        next(ls);
        discharge(e, ls->lastline);
        Exp *ix = new_exp(ls, E_INDEX);
        Exp *k = new_exp(ls, E_STR);
        k->str = check_name(ls);
        ix->a = e;
        ix->b = k;
        ix->line = k->line = ls->lastline;
        // A field access adds no height, as its table is a left operand: `a.b.c` has height 0.
        set_height(ls, ix, e->height);
        e = ix;
        break;
      }
      case '[': {
        next(ls);
        discharge(e, ls->lastline);
        Exp *ix = new_exp(ls, E_INDEX);
        ix->a = e;
        ix->b = expr(ls);
        check(ls, ']');
        ix->line = ls->lastline;
        // The key is a real child: with a table of height 0 and a key of height 2 the node gets 3.
        set_height(ls, ix, e->height > ix->b->height + 1 ? e->height : ix->b->height + 1);
        e = ix;
        break;
      }
      case ':': {
        Exp *c = new_exp(ls, E_CALL);
        next(ls);
        discharge(e, ls->lastline);
        // str is set for the method form alone; in a plain call it stays null.
        c->str = check_name(ls);
        c->opline = ls->lastline;
        c->a = e;
        e = call_args(ls, c);
        break;
      }
      case '(':
      case TK_STRING:
      case '{': {
        Exp *c = new_exp(ls, E_CALL);
        c->a = e;
        e = call_args(ls, c);
        break;
      }
      default: return e;
    }
  }
}

// tail is a reference to the caller's pointer, so a second part of the constructor continues the
// same chain.
static void list_part(LexState *ls, Exp **&tail, int *count) {
  for (;;) {
    Exp *v = expr(ls);
    *tail = v;
    tail = &v->next;
    ++*count;
    if (!testnext(ls, ',')) break;
    // A comma may end the part, as in `{1, 2,}`.
    if (ls->t.tok == ';' || ls->t.tok == '}') break;
  }
}

static void record_part(LexState *ls, Exp **&tail, int *count) {
  for (;;) {
    Exp *item = new_exp(ls, E_RECITEM);
    if (ls->t.tok == TK_NAME) {
      // A bare name before `=` is a string key, so `{x = 1}` gives the same item as `{["x"] = 1}`.
      Exp *k = new_exp(ls, E_STR);
      k->str = check_name(ls);
      item->a = k;
    } else if (ls->t.tok == '[') {
      next(ls);
      item->a = expr(ls);
      check(ls, ']');
    } else {
      lex_error(ls, "<name> or `[' expected");
    }
    check(ls, '=');
    item->b = expr(ls);
    item->line = ls->lastline;
    set_height(ls, item, (item->a->height > item->b->height ? item->a->height : item->b->height) + 1);
    *tail = item;
    tail = &item->next;
    ++*count;
    if (!testnext(ls, ',')) break;
    if (ls->t.tok == ';' || ls->t.tok == '}') break;
  }
}

enum PartKind { PART_EMPTY, PART_LIST, PART_RECORD };

static PartKind part_kind(LexState *ls) {
  switch (ls->t.tok) {
    case ';':
    case '}': return PART_EMPTY;
    case '[': return PART_RECORD;
    // A name can start either kind of part, so one more token is read: `{x = 1}` is a record,
    // while `{x, y}` and `{x == 1}` are lists. No expression starts with `[`, so that case needs
    // no look-ahead.
    case TK_NAME: lex_lookahead(ls); return ls->ahead.tok == '=' ? PART_RECORD : PART_LIST;
    default: return PART_LIST;
  }
}

static PartKind parse_part(LexState *ls, Exp *c, Exp **&tail) {
  PartKind k = part_kind(ls);
  // List items are counted in info and record items in n, although both kinds share one chain in
  // source order.
  if (k == PART_LIST) list_part(ls, tail, &c->info);
  else if (k == PART_RECORD) record_part(ls, tail, &c->n);
  return k;
}

static Exp *constructor(LexState *ls) {
  int line = ls->linenumber;
  Exp *c = new_exp(ls, E_CTOR);
  check(ls, '{');
  Exp **tail = &c->list;
  PartKind first = parse_part(ls, c, tail);
  if (testnext(ls, ';')) {
    if (ls->t.tok == ';') lex_error(ls, "invalid constructor syntax");
    PartKind second = parse_part(ls, c, tail);
    // The two parts must differ in kind: `{1, 2; x = 3}` and `{x = 3; 1, 2}` pass, `{1; 2}` does
    // not. An empty part goes with anything.
    if (first != PART_EMPTY && first == second) lex_error(ls, "invalid constructor syntax");
  }
  c->opline = ls->lastline;
  check_match(ls, '}', '{', line);
  set_height(ls, c, max_height(c->list) + 1);
  return c;
}

static Exp *simple(LexState *ls) {
  Exp *e;
  switch (ls->t.tok) {
    case TK_NUMBER: {
      // The value is copied out before next replaces the token, and the node is made after it so
      // that it carries the number's own line.
      double n = ls->t.num;
      next(ls);
      e = new_exp(ls, E_NUM);
      e->num = n;
      return e;
    }
    case TK_STRING: {
      TString *str = ls->t.str;
      next(ls);
      e = new_exp(ls, E_STR);
      e->str = str;
      return e;
    }
    case TK_NIL: next(ls); return new_exp(ls, E_NIL);
    case '{': return constructor(ls);
    case TK_FUNCTION: {
      int line = ls->linenumber;
      next(ls);
      return body(ls, false, line);
    }
    case '(': {
      // only the parentheses of a call name their opening line when missing
      next(ls);
      e = expr(ls);
      check(ls, ')');
      // The inner node is returned as it is, so parentheses group but leave no trace: `(f())` is
      // still a call and may give several values.
      return e;
    }
    case TK_NAME:
    case '%': return suffixed(ls);
    default: lex_error(ls, "<expression> expected");
  }
}

static Exp *binop(LexState *ls, ExpKind kind, OpCode op, Exp *a, Exp *b) {
  Exp *e = new_exp(ls, kind);
  e->op = op;
  e->a = a;
  e->b = b;
  // Only the right operand, or the single one of a unary operator, counts as a level deeper. `a +
  // b + c + d` leans left and stays at height 1, while `a ^ b ^ c` leans right and reaches 2.
  int h = b ? b->height + 1 : a->height + 1;
  set_height(ls, e, a->height > h ? a->height : h);
  return e;
}

// Consumes a binary operator; the left operand is taken over there.
// Returns the operator's line.
static int take_operator(LexState *ls, Exp *left) {
  next(ls);
  discharge(left, ls->lastline);
  return ls->lastline;
}

static Exp *unexp(LexState *ls);

static Exp *powexp(LexState *ls) {
  Exp *e = simple(ls);
  if (ls->t.tok == '^') {
    take_operator(ls, e);
    enter_exp(ls);
    // Reading the right side through unexp makes the operator group to the right, so `a ^ b ^ c`
    // is `a ^ (b ^ c)`, and allows a sign there, as in `2 ^ -3`. This recursion bypasses expr,
    // hence the count around it.
    Exp *r = unexp(ls);
    leave_exp(ls);
    e = binop(ls, E_BINOP, OP_POW, e, r);
  }
  return e;
}

static Exp *unexp(LexState *ls) {
  int tok = ls->t.tok;
  if (tok != TK_NOT && tok != '-') return powexp(ls);
  next(ls);
  // A long run of signs or `not` recurses here without passing through expr, so it has to be
  // counted as well.
  enter_exp(ls);
  Exp *a = unexp(ls);
  leave_exp(ls);
  // A minus before a literal is folded into the number and needs no instruction. In `-2 ^ 2` the
  // operand is the power, not a number, so the result is `-(2 ^ 2)`.
  if (tok == '-' && a->kind == E_NUM) {
    a->num = 0.0 - a->num;
    return a;
  }
  return binop(ls, E_UNOP, tok == '-' ? OP_UNM : OP_NOT, a, nullptr);
}

static Exp *mulexp(LexState *ls) {
  Exp *e = unexp(ls);
  // Looping with the result as the next left operand groups to the left: `a / b * c` is `(a / b) *
  // c`. addexp, cmpexp and expr work the same way.
  while (ls->t.tok == '*' || ls->t.tok == '/') {
    OpCode op = ls->t.tok == '*' ? OP_MUL : OP_DIV;
    take_operator(ls, e);
    e = binop(ls, E_BINOP, op, e, unexp(ls));
  }
  return e;
}

static Exp *addexp(LexState *ls) {
  Exp *e = mulexp(ls);
  while (ls->t.tok == '+' || ls->t.tok == '-') {
    OpCode op = ls->t.tok == '+' ? OP_ADD : OP_SUB;
    take_operator(ls, e);
    e = binop(ls, E_BINOP, op, e, mulexp(ls));
  }
  return e;
}

static Exp *catexp(LexState *ls) {
  Exp *e = addexp(ls);
  if (ls->t.tok != TK_CONCAT) return e;
  // A chain becomes one node with all operands in a list instead of nested pairs: `a .. b .. c`
  // has n equal to 3, which suits OP_CONCAT joining a run of registers.
  Exp *list = e, *tail = e;
  int n = 1;
  while (ls->t.tok == TK_CONCAT) {
    // The operand just before the operator is taken over, which is the newest one and not the head
    // of the list.
    take_operator(ls, tail);
    tail->next = addexp(ls);
    tail = tail->next;
    n++;
  }
  Exp *c = new_exp(ls, E_CONCAT);
  c->list = list;
  c->n = n;
  set_height(ls, c, max_height(list) + 1);
  return c;
}

static Exp *cmpexp(LexState *ls) {
  Exp *e = catexp(ls);
  // All comparisons, equality included, share one level and group to the left, so `a < b == c` is
  // `(a < b) == c`.
  for (;;) {
    OpCode op;
    switch (ls->t.tok) {
      case TK_EQ: op = OP_EQV; break;
      case TK_NE: op = OP_NEV; break;
      case '<': op = OP_LTV; break;
      case TK_LE: op = OP_LEV; break;
      case '>': op = OP_GTV; break;
      case TK_GE: op = OP_GEV; break;
      default: return e;
    }
    take_operator(ls, e);
    e = binop(ls, E_BINOP, op, e, catexp(ls));
  }
}

static Exp *expr(LexState *ls) {
  enter_exp(ls);
  Exp *e = cmpexp(ls);
  // `and` and `or` have the same precedence here, so `a or b and c` is read as `(a or b) and c`.
  while (ls->t.tok == TK_AND || ls->t.tok == TK_OR) {
    ExpKind k = ls->t.tok == TK_AND ? E_AND : E_OR;
    int opline = take_operator(ls, e);
    // There is no opcode for these two, so the node's kind carries the operator and OP_MOVE merely
    // fills the field.
    e = binop(ls, k, OP_MOVE, e, cmpexp(ls));
    e->opline = opline;
  }
  leave_exp(ls);
  return e;
}

// --- statements --------------------------------------------------------------

static bool block_follow(int tok) {
  return tok == TK_ELSE || tok == TK_ELSEIF || tok == TK_END || tok == TK_UNTIL || tok == TK_EOS;
}

// The scope object belongs to the caller and is linked into the function until leave_block.
// nactvar marks which variables the block will drop.
static void enter_block(FuncState *fs, BlockScope *bl, bool isloop) {
  bl->prev = fs->bl;
  bl->nactvar = fs->nactvar;
  bl->isloop = isloop;
  bl->breaklist = NO_JUMP;
  fs->bl = bl;
}

static void leave_block(FuncState *fs) {
  BlockScope *bl = fs->bl;
  fs->bl = bl->prev;
  // The variables go first, since the free register is then set to the number that remain. The
  // break list is left alone; a loop patches it from its own scope object afterwards.
  remove_vars(fs, bl->nactvar);
  fs->freereg = fs->nactvar;
}

static void block(LexState *ls) {
  BlockScope bl;
  enter_block(ls->fs, &bl, false);
  chunk(ls);
  leave_block(ls->fs);
}

static void store(FuncState *fs, Exp *target, Exp *value, int line) {
  int save = fs->freereg;
  switch (target->kind) {
    case E_LOCAL:
      if (cg_multistep(value)) {
        // The value is completed in a fresh register and then moved, so the local keeps its old
        // value while it is being built.
        int r = cg_tonextreg(fs, value);
        cg_emit(fs, make_abc(OP_MOVE, target->info, r, 0), line);
      } else {
        cg_toreg(fs, value, target->info);
      }
      break;
    case E_GLOBAL: {
      int r = cg_toanyreg(fs, value);
      cg_emit(fs, make_abc(OP_SETGLOBAL, r, cg_stringk(fs, target->str), 0), line);
      break;
    }
    default: {
      // Callers let only an index reach this case. Table, key and value are evaluated in that
      // order.
      int t = cg_toanyreg(fs, target->a);
      int k = cg_tork(fs, target->b);
      int v = cg_tork(fs, value);
      cg_emit(fs, make_abc(OP_SETTABLE, t, k, v), line);
    }
  }
  fs->freereg = save;
}

// For an indexed target, t is the register of the table and k the key as a register or constant
// operand; for other kinds both stay unset.
struct Target {
  Exp *e;
  int t, k;
};

static void assignment(LexState *ls, Exp *first) {
  FuncState *fs = ls->fs;
  int ntargets = 1;
  Exp *last = first;
  while (testnext(ls, ',')) {
    Exp *t = suffixed(ls);
    if (t->kind == E_CALL || t->kind == E_UPVAL) lex_error(ls, "syntax error");
    if (++ntargets > 254) lex_error(ls, "too many variables in a multiple assignment (limit=254)");
    last->next = t;
    last = t;
  }
  // A bare `%x` goes on to the check for `=` and gets that message instead.
  if (first->kind == E_UPVAL && (ls->t.tok == '=' || ntargets > 1)) lex_error(ls, "syntax error");
  check(ls, '=');
  int nexps;
  Exp *values = explist(ls, &nexps);
  int line = ls->lastline;
  if (ntargets == 1 && nexps == 1) {
    store(fs, first, values, line);
    return;
  }
  int save = fs->freereg;
  Target *ts = static_cast<Target *>(arena_alloc(ls->L->arena, sizeof(Target) * size_t(ntargets)));
  int i = 0;
  for (Exp *t = first; t; t = t->next, i++) {
    ts[i].e = t;
    if (t->kind == E_INDEX) {
      // Tables and variable keys are copied to registers before any value is computed or stored.
      // In `i, t[i] = i + 1, 20` with i equal to 1, the table is therefore changed at index 1.
      ts[i].t = cg_tonextreg(fs, t->a);
      Exp *key = t->b;
      ts[i].k = (key->kind == E_NUM || key->kind == E_STR || key->kind == E_NIL) ? cg_tork(fs, key)
                                                                                 : cg_tonextreg(fs, key);
    }
  }
  // Values go to registers; targets past the last value (when the list does
  // not end in a call) take a nil without a register of their own.
  Exp *lastexp = values;
  while (lastexp->next) lastexp = lastexp->next;
  // A list ending in a call can fill every target, and surplus values are cut to the target count:
  // `a, b, c = f()` gives 3, `a, b, c = 1, 2` gives 2 and `a = 1, 2` gives 1.
  int nvalues = lastexp->kind == E_CALL || nexps > ntargets ? ntargets : nexps;
  int base = fs->freereg;
  cg_explist(fs, values, nvalues);
  int nilreg = -1;
  // Target i reads register base + i. Storing runs from last to first, so `a, a = 1, 2` leaves 1
  // in a.
  for (i = ntargets - 1; i >= 0; i--) {
    Exp *t = ts[i].e;
    int v = base + i;
    if (i >= nvalues && t->kind != E_LOCAL) {
      if (nilreg < 0) {
        // The first target that needs a nil register loads it, and the remaining ones share it.
        nilreg = fs->freereg;
        cg_emit(fs, make_abc(OP_LOADNIL, nilreg, 1, 0), line);
        cg_reserve(fs, 1);
      }
      v = nilreg;
    }
    switch (t->kind) {
      case E_LOCAL:
        if (i >= nvalues) cg_emit(fs, make_abc(OP_LOADNIL, t->info, 1, 0), line);
        else cg_emit(fs, make_abc(OP_MOVE, t->info, v, 0), line);
        break;
      case E_GLOBAL: cg_emit(fs, make_abc(OP_SETGLOBAL, v, cg_stringk(fs, t->str), 0), line); break;
      default: cg_emit(fs, make_abc(OP_SETTABLE, ts[i].t, ts[i].k, v), line);
    }
  }
  fs->freereg = save;
}

static void exprstat(LexState *ls) {
  Exp *e = suffixed(ls);
  if (e->kind == E_CALL) {
    int save = ls->fs->freereg;
    // A call used as a statement asks for no results.
    cg_call(ls->fs, e, 0);
    ls->fs->freereg = save;
    return;
  }
  assignment(ls, e);
}

static void whilestat(LexState *ls, int line) {
  FuncState *fs = ls->fs;
  next(ls);
  // The label stands before the condition, so the jump back tests it again on each pass.
  int start = cg_label(fs);
  int exitlist = cg_jumpiffalse(fs, expr(ls));
  fs->freereg = fs->nactvar;
  check(ls, TK_DO);
  BlockScope bl;
  enter_block(fs, &bl, true);
  chunk(ls);
  cg_patch(fs, cg_jump(fs, ls->lastline), start);
  check_match(ls, TK_END, TK_WHILE, line);
  leave_block(fs);
  // A false condition and every break continue at the same place, after the jump back.
  cg_patchhere(fs, cg_concatjumps(fs, exitlist, bl.breaklist));
}

static void repeatstat(LexState *ls, int line) {
  FuncState *fs = ls->fs;
  next(ls);
  int start = cg_label(fs);
  BlockScope bl;
  enter_block(fs, &bl, true);
  chunk(ls);
  check_match(ls, TK_UNTIL, TK_REPEAT, line);
  // The block closes before the condition is read, so `until` does not see locals declared in the
  // body.
  leave_block(fs);
  cg_patch(fs, cg_jumpiffalse(fs, expr(ls)), start);
  fs->freereg = fs->nactvar;
  cg_patchhere(fs, bl.breaklist);
}

static void test_then_block(LexState *ls, int *flist) {
  // flist receives the jumps taken when the condition is false; the caller has to patch them to
  // the next branch or the end.
  next(ls);
  *flist = cg_jumpiffalse(ls->fs, expr(ls));
  ls->fs->freereg = ls->fs->nactvar;
  check(ls, TK_THEN);
  block(ls);
}

static void ifstat(LexState *ls, int line) {
  FuncState *fs = ls->fs;
  int flist;
  int escape = NO_JUMP;
  test_then_block(ls, &flist);
  while (ls->t.tok == TK_ELSEIF) {
    // The jump that leaves a finished branch must be emitted before the false jumps are patched,
    // so that they land after it, on the next test.
    escape = cg_concatjumps(fs, cg_jump(fs, ls->lastline), escape);
    cg_patchhere(fs, flist);
    test_then_block(ls, &flist);
  }
  if (ls->t.tok == TK_ELSE) {
    escape = cg_concatjumps(fs, cg_jump(fs, ls->lastline), escape);
    cg_patchhere(fs, flist);
    // These jumps now lead to the else part and must not be patched again below.
    flist = NO_JUMP;
    next(ls);
    block(ls);
  }
  check_match(ls, TK_END, TK_IF, line);
  cg_patchhere(fs, cg_concatjumps(fs, escape, flist));
}

static void set_loopjump(FuncState *fs, int pc, int target) {
  // Offsets count from the instruction after the jump and are stored with a bias: from pc 10 to
  // target 4 the offset is -7, stored as 8388600.
  int offset = target - (pc + 1);
  if (offset > JUMP_BIAS || offset < -JUMP_BIAS) cg_error(fs, "control structure too long");
  fs->f->code[pc] = set_b(fs->f->code[pc], offset + JUMP_BIAS);
}

// Shared end of both for loops. Callers must have filled or reserved three registers from base and
// declared three waiting variables; base equals the number of active variables, so slots and
// registers agree.
static void loop_body(LexState *ls, int base, OpCode prepop, OpCode loopop, int line) {
  FuncState *fs = ls->fs;
  check(ls, TK_DO);
  int prep = cg_emit(fs, make_abc(prepop, base, 0, 0), ls->lastline);
  // The control variables are activated before the block is entered, so leave_block drops the
  // body's locals and keeps these three for the loop instruction.
  adjust_localvars(ls, 3);
  BlockScope bl;
  enter_block(fs, &bl, true);
  int start = cg_label(fs);
  chunk(ls);
  int endline = ls->lastline;
  check_match(ls, TK_END, TK_FOR, line);
  leave_block(fs);
  int loop = cg_emit(fs, make_abc(loopop, base, 0, 0), endline);
  set_loopjump(fs, loop, start);
  // When there is nothing to iterate, the first instruction skips past the loop instruction, where
  // breaks also land.
  set_loopjump(fs, prep, cg_label(fs));
  cg_patchhere(fs, bl.breaklist);
  remove_vars(fs, fs->nactvar - 3);
  fs->freereg = fs->nactvar;
}

static void fornum(LexState *ls, TString *var, int line) {
  FuncState *fs = ls->fs;
  next(ls);
  int base = fs->freereg;
  cg_tonextreg(fs, expr(ls));
  check(ls, ',');
  cg_tonextreg(fs, expr(ls));
  if (testnext(ls, ',')) {
    cg_tonextreg(fs, expr(ls));
  } else {
    // Without a written step the constant 1 fills the third register.
    cg_emit(fs, make_abc(OP_LOADK, fs->freereg, cg_numberk(fs, 1), 0), ls->lastline);
    cg_reserve(fs, 1);
  }
  new_localvar(ls, var, 0);
  // The parentheses keep these names out of reach of program text, which cannot write them as
  // names. The loop variable itself is register base, the one OP_FORLOOP advances, so assigning to
  // it in the body changes the iteration.
  new_localvarz(ls, "(limit)", 1);
  new_localvarz(ls, "(step)", 2);
  loop_body(ls, base, OP_FORPREP, OP_FORLOOP, line);
}

static void forlist(LexState *ls, TString *key, int line) {
  FuncState *fs = ls->fs;
  next(ls);
  TString *val = check_name(ls);
  // `in` is not a reserved word but an ordinary name, recognized by comparing interned strings.
  if (ls->t.tok != TK_NAME || ls->t.str != str_newlit(ls->L, "in")) lex_error(ls, "`in' expected");
  next(ls);
  int base = fs->freereg;
  cg_tonextreg(fs, expr(ls));
  // Key and value get their registers here and their contents from OP_TFORPREP and OP_TFORLOOP.
  cg_reserve(fs, 2);
  new_localvarz(ls, "(table)", 0);
  new_localvar(ls, key, 1);
  new_localvar(ls, val, 2);
  loop_body(ls, base, OP_TFORPREP, OP_TFORLOOP, line);
}

static void forstat(LexState *ls, int line) {
  next(ls);
  TString *var = check_name(ls);
  if (ls->t.tok == '=') fornum(ls, var, line);
  else if (ls->t.tok == ',') forlist(ls, var, line);
  else lex_error(ls, "`=' or `,' expected");
}

static void funcstat(LexState *ls, int line) {
  next(ls);
  Exp *v = single_var(ls, check_name(ls));
  bool method = false;
  // One field or method name is accepted at most, so `function a.b.c()` fails at the second dot,
  // where body expects a parenthesis.
  if (ls->t.tok == '.' || ls->t.tok == ':') {
    method = ls->t.tok == ':';
    next(ls);
    Exp *ix = new_exp(ls, E_INDEX);
    Exp *k = new_exp(ls, E_STR);
    k->str = check_name(ls);
    ix->a = v;
    ix->b = k;
    v = ix;
  }
  Exp *f = body(ls, method, line);
  store(ls->fs, v, f, ls->lastline);
}

static void localstat(LexState *ls) {
  FuncState *fs = ls->fs;
  next(ls);
  int nvars = 0;
  do {
    new_localvar(ls, check_name(ls), nvars++);
  } while (testnext(ls, ','));
  if (testnext(ls, '=')) {
    int n;
    // The expressions are read while the new names still wait, so in `local x = x` the right side
    // means the earlier x.
    cg_explist(fs, explist(ls, &n), nvars);
  } else {
    cg_emit(fs, make_abc(OP_LOADNIL, fs->freereg, nvars, 0), ls->lastline);
    cg_reserve(fs, nvars);
  }
  adjust_localvars(ls, nvars);
}

static void retstat(LexState *ls) {
  FuncState *fs = ls->fs;
  next(ls);
  if (block_follow(ls->t.tok) || ls->t.tok == ';') {
    cg_emit(fs, make_abc(OP_RETURN, 0, 1, 0), ls->lastline);
    return;
  }
  int n;
  Exp *list = explist(ls, &n);
  int line = ls->lastline;
  // A single local is returned straight from its own register, without a copy; B equal to 2 means
  // one value.
  if (n == 1 && list->kind == E_LOCAL) {
    cg_emit(fs, make_abc(OP_RETURN, list->info, 2, 0), line);
    return;
  }
  int base = fs->freereg;
  bool open = cg_explist(fs, list, LUA_MULTRET);
  // B is the number of values plus one, so three values give 4; 0 means everything up to the top,
  // for a list with an open end.
  cg_emit(fs, make_abc(OP_RETURN, base, open ? 0 : fs->freereg - base + 1, 0), line);
  fs->freereg = fs->nactvar;
}

static void breakstat(LexState *ls) {
  FuncState *fs = ls->fs;
  // Blocks are chained per function, so a break inside a nested function cannot reach a loop
  // around that function.
  BlockScope *bl = fs->bl;
  while (bl && !bl->isloop) bl = bl->prev;
  if (!bl) lex_error(ls, "no loop to break");
  next(ls);
  // The target is not known yet; the loop patches the whole list once its end has been emitted.
  bl->breaklist = cg_concatjumps(fs, cg_jump(fs, ls->lastline), bl->breaklist);
}

// Returns true for a statement that must end its block.
static bool statement(LexState *ls) {
  // The line where the statement starts, for messages about a missing `end` or `until`.
  int line = ls->linenumber;
  switch (ls->t.tok) {
    case TK_IF: ifstat(ls, line); return false;
    case TK_WHILE: whilestat(ls, line); return false;
    case TK_DO:
      next(ls);
      block(ls);
      check_match(ls, TK_END, TK_DO, line);
      return false;
    case TK_FOR: forstat(ls, line); return false;
    case TK_REPEAT: repeatstat(ls, line); return false;
    case TK_FUNCTION: funcstat(ls, line); return false;
    case TK_LOCAL: localstat(ls); return false;
    case TK_RETURN: retstat(ls); return true;
    case TK_BREAK: breakstat(ls); return true;
    case TK_NAME:
    case '%': exprstat(ls); return false;
    default: lex_error(ls, "<statement> expected");
  }
}

static void chunk(LexState *ls) {
  // Reads statements up to a token that closes a block and leaves that token for the caller to
  // check. After a return or break it stops at once, so any further statement shows up as a
  // missing closing token.
  enter_nest(ls, &ls->blockdepth, MAX_BLOCK_NEST, "blocks");
  bool last = false;
  while (!last && !block_follow(ls->t.tok)) {
    last = statement(ls);
    testnext(ls, ';');
    // No temporary outlives its statement, so each one starts with the free register just above
    // the active locals.
    ls->fs->freereg = ls->fs->nactvar;
  }
  ls->blockdepth--;
}

// Compiles the main function. ls->t must already hold the first token and the state an arena for
// the trees, which is not released here.
Proto *parse_chunk(LexState *ls) {
  FuncState fs;
  ls->fs = nullptr;
  ls->expdepth = ls->funcdepth = 0;
  ls->blockdepth = -1;  // the chunk's own block is not nested
  open_func(ls, &fs);
  chunk(ls);
  // chunk also stops at a stray `end`, `else` or `until`, so reaching the true end has to be
  // checked.
  if (ls->t.tok != TK_EOS) lex_error(ls, "<eof> expected");
  return close_func(ls);
}

}  // namespace eng
