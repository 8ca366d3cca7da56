// The debug interface and the naming of values in error messages.
#include "debug.h"

#include <cstdio>

#include "calls.h"
#include "lexer.h"
#include "opcodes.h"
#include "table.h"
#include "tagmethods.h"

using namespace eng;

namespace eng {

// Null for a C function, which has no prototype, so a caller has to test isLua before it uses the
// result.
static Proto *proto_of(const CallInfo *ci) { return ci->isLua ? ci->func->v.cl->p : nullptr; }

// -1 once the function has returned (in its return hook).
static int current_pc(const CallInfo *ci) {
  if (ci->savedpc == nullptr) return -1;
  Proto *p = proto_of(ci);
  // savedpc points one past the instruction being executed, hence the -1: with savedpc at code + 5
  // the current instruction is number 4.
  return int(ci->savedpc - p->code) - 1;
}

int dbg_currentline(const CallInfo *ci) {
  if (!ci->isLua || ci->savedpc == nullptr) return -1;
  Proto *p = proto_of(ci);
  int pc = current_pc(ci);
  // Covers a savedpc still at the start of the code, which gives pc -1, and a prototype without
  // line data, where sizelines is 0.
  if (pc < 0 || pc >= p->sizelines) return -1;
  return p->lines[pc];
}

// Name of the n-th (1-based) local active at pc, or null.
static const char *local_name(Proto *p, int n, int pc) {
  // Relies on locvars being ordered by startpc, since the loop stops at the first one not yet
  // started. A local is active from startpc up to but not including endpc. With a in [0,10), b in
  // [2,5) and c in [6,10), n = 2 at pc 7 counts a, passes over b and yields c.
  for (int i = 0; i < p->nlocvars && p->locvars[i].startpc <= pc; i++) {
    if (pc < p->locvars[i].endpc) {
      if (--n == 0) return str_data(p->locvars[i].name);
    }
  }
  return nullptr;
}

// Tells whether instruction i may change register reg, so that register_name can find where a
// value came from. An opcode that writes anything but its A register needs a case here, or values
// get wrong names.
static bool writes_register(Instruction i, int reg) {
  int a = arg_a(i);
  switch (op_of(i)) {
    case OP_SETGLOBAL:
    case OP_SETTABLE:
    case OP_RAWSET:
    case OP_EQ:
    case OP_EQK:
    case OP_LT:
    case OP_LE:
    case OP_GT:
    case OP_GE:
    case OP_TEST:
    case OP_TESTNIL:
    case OP_JMP:
    case OP_RETURN:
    case OP_SETLIST:
    case OP_FORPREP: return false;
    // Clears a run of B registers: A = 2 and B = 3 covers registers 2, 3 and 4.
    case OP_LOADNIL: return reg >= a && reg < a + arg_b(i);
    case OP_SELF: return reg == a || reg == a + 1;
    // These may overwrite everything from A upwards, so a value found above A cannot be traced
    // past them.
    case OP_CALL:
    case OP_FORLOOP:
    case OP_TFORPREP:
    case OP_TFORLOOP: return reg >= a;
    default: return reg == a;
  }
}

// Kind and name of what register reg holds at pc: "global", "local", "field".
static const char *register_name(Proto *p, int pc, int reg, const char **name) {
  *name = local_name(p, reg + 1, pc);
  // Locals fill the lowest registers in order, so register reg belongs to active local number reg
  // + 1.
  if (*name) return "local";
  // Walks back to the nearest instruction that writes reg; that one alone decides, and one that
  // gives no name ends the search.
  for (int at = pc - 1; at >= 0; at--) {
    Instruction i = p->code[at];
    if (!writes_register(i, reg)) continue;
    switch (op_of(i)) {
      case OP_GETGLOBAL: *name = str_data(p->k[arg_b(i)].v.s); return "global";
      case OP_MOVE: {
        int b = arg_b(i);
        // Only a copy from a lower register is traced, as locals lie below temporaries. The lookup
        // uses the pc of the move, at which the source local was active.
        if (b < reg) {
          *name = local_name(p, b + 1, at);
          if (*name) return "local";
        }
        return nullptr;
      }
      case OP_GETFIELD: *name = str_data(p->k[arg_c(i)].v.s); return "field";
      case OP_SELF: {
        int c = arg_c(i);
        // OP_SELF puts the method in A and the object in A + 1; only the method has a name here.
        // An operand from RK_CONST up means constant c - RK_CONST, a smaller one a register.
        if (reg == arg_a(i) && c >= RK_CONST && p->k[c - RK_CONST].tt == T_STRING) {
          *name = str_data(p->k[c - RK_CONST].v.s);
          return "field";  // o:m() counts as a field
        }
        return nullptr;
      }
      default: return nullptr;
    }
  }
  return nullptr;
}

void dbg_describe(lua_State *L, const Value *v, char *out, size_t size) {
  const char *type = type_names[v->tt];
  CallInfo *ci = L->ci;
  // The test is on the address: v has to point into the frame itself for v - base to be a register
  // number. A copy held elsewhere gets the type only.
  if (ci->isLua && v >= ci->base && v < ci->top) {
    const char *name;
    const char *kind = register_name(proto_of(ci), current_pc(ci), int(v - ci->base), &name);
    if (kind) {
      snprintf(out, size, "%s `%.60s' (a %s value)", kind, name, type);
      return;
    }
  }
  snprintf(out, size, "a %s value", type);
}

}  // namespace eng

// --- public debug interface --------------------------------------------------

static CallInfo *ar_ci(const lua_Debug *ar) { return reinterpret_cast<CallInfo *>(ar->_func); }

LUA_API int lua_getstack(lua_State *L, int level, lua_Debug *ar) {
  if (level < 0) return 0;
  // Level 0 is the running function, and hidden frames use up no level. With frames A, hidden, B
  // from oldest to newest, level 1 is A. base_ci itself is never reported.
  for (CallInfo *ci = L->ci; ci > L->base_ci; ci--) {
    if (ci->hidden) continue;
    if (level-- == 0) {
      // The field carries a CallInfo pointer under another type, and ar_ci casts it back; ar
      // therefore describes the call only while it is active.
      ar->_func = reinterpret_cast<lua_TObject *>(ci);
      return 1;
    }
  }
  return 0;
}

static void func_info(lua_Debug *ar, const Value *f) {
  Closure *cl = f->v.cl;
  if (cl->isC) {
    ar->source = "=C";
    ar->linedefined = -1;
    ar->what = "C";
  } else {
    ar->source = str_data(cl->p->source);
    ar->linedefined = cl->p->linedefined;
    ar->what = ar->linedefined == 0 ? "main" : "Lua";
  }
  chunk_id(ar->short_src, ar->source, sizeof ar->short_src);
}

// Name of the function running in ci, from the instruction that called it.
static const char *call_name(lua_State *L, CallInfo *ci, const char **name) {
  CallInfo *caller = ci - 1;
  while (caller > L->base_ci && caller->hidden) caller--;
  if (caller <= L->base_ci || !caller->isLua || caller->savedpc == nullptr) return nullptr;
  Proto *p = proto_of(caller);
  int pc = current_pc(caller);
  Instruction i = p->code[pc];
  // The caller must be stopped at the very OP_CALL whose function register is ci->func. Otherwise
  // something else started the call, and the instruction says nothing about its name.
  if (op_of(i) != OP_CALL || caller->base + arg_a(i) != ci->func) return nullptr;
  return register_name(p, pc, arg_a(i), name);
}

static const char *global_name(lua_State *L, const Value *f, const char **name) {
  // Traversal cursor: key in kv[0], value in kv[1]. The nil key asks for the first entry.
  Value kv[2];
  set_nil(&kv[0]);
  while (tab_next(L, L->gt, kv))  // keys come from the table itself: never invalid
    if (kv[0].tt == T_STRING && raw_equal(&kv[1], f)) {
      *name = str_data(kv[0].v.s);
      return "global";
    }
  // Reached only when no global holds the function; tries each event of each tag up to last_tag.
  for (int tag = 0; tag <= L->last_tag; tag++)
    for (int e = 0; e < EV_COUNT; e++) {
      const Value *m = tm_get(L, tag, e);
      if (m && raw_equal(m, f)) {
        *name = event_names[e];
        return "tag-method";
      }
    }
  return nullptr;
}

LUA_API int lua_getinfo(lua_State *L, const char *what, lua_Debug *ar) {
  CallInfo *ci = nullptr;
  Value func;
  // With '>' the function is popped from the stack and there is no call frame, so 'l' yields -1
  // and 'n' can only search the globals and tag methods.
  if (*what == '>') {
    func = L->top[-1];
    L->top--;
    what++;
  } else {
    ci = ar_ci(ar);
    func = *ci->func;
  }
  int ok = 1;
  for (; *what; what++) {
    switch (*what) {
      case 'S':
        if (func.tt != T_FUNCTION) call_runerror(L, "value for `lua_getinfo' is not a function");
        func_info(ar, &func);
        break;
      case 'l': ar->currentline = ci ? dbg_currentline(ci) : -1; break;
      case 'u': ar->nups = func.tt == T_FUNCTION ? func.v.cl->nups : 0; break;
      case 'n': {
        const char *name = nullptr;
        const char *kind = ci ? call_name(L, ci, &name) : nullptr;
        if (!kind && func.tt == T_FUNCTION) kind = global_name(L, &func, &name);
        ar->name = kind ? name : nullptr;
        ar->namewhat = kind ? kind : "";
        break;
      }
      case 'f': call_push(L, &func); break;
      // An unknown letter makes the result 0, but the letters after it are still handled.
      default: ok = 0;
    }
  }
  return ok;
}

LUA_API const char *lua_getlocal(lua_State *L, const lua_Debug *ar, int n) {
  CallInfo *ci = ar_ci(ar);
  if (!ci->isLua) return nullptr;
  const char *name = local_name(proto_of(ci), n, current_pc(ci));
  // Pushes only when the name was found, so a null result leaves the stack as it was.
  if (name) call_push(L, ci->base + (n - 1));
  return name;
}

LUA_API const char *lua_setlocal(lua_State *L, const lua_Debug *ar, int n) {
  CallInfo *ci = ar_ci(ar);
  // The value is popped first, so it is gone even when the assignment is refused.
  L->top--;
  if (!ci->isLua) return nullptr;
  const char *name = local_name(proto_of(ci), n, current_pc(ci));
  // A name starting with '(' is one no source text can spell; lua_getlocal still shows such a
  // local, but it cannot be assigned.
  if (!name || name[0] == '(') return nullptr;
  ci->base[n - 1] = *L->top;
  return name;
}

LUA_API lua_Hook lua_setcallhook(lua_State *L, lua_Hook func) {
  lua_Hook old = L->callhook;
  L->callhook = func;
  return old;
}

LUA_API lua_Hook lua_setlinehook(lua_State *L, lua_Hook func) {
  lua_Hook old = L->linehook;
  L->linehook = func;
  return old;
}
