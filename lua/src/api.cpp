// The C API of lua.h.
#include <climits>
#include <cstdio>

#include "calls.h"
#include "luaext.h"
#include "check.h"
#include "function.h"
#include "gc.h"
#include "mem.h"
#include "strtab.h"
#include "table.h"
#include "tagmethods.h"
#include "userdata.h"
#include "vm.h"

using namespace eng;

extern "C" const char lua_ident[] = "$Lua: " LUA_VERSION " $";

// A value at an index, or null when the index names no value.
static Value *index_value(lua_State *L, int idx) {
  api_check(L, L->ci->base <= L->top && L->top <= L->stack_last);
  // Positive indices count up from the frame's base, negative ones back from its top. With three
  // values, 3 is base + 2 and 4 gives null, while -3 is base and -4 gives null; 0 names nothing.
  if (idx > 0) {
    Value *o = L->ci->base + (idx - 1);
    return o < L->top ? o : nullptr;
  }
  if (idx < 0) {
    Value *o = L->top + idx;
    return o >= L->ci->base ? o : nullptr;
  }
  return nullptr;
}

// read(value) for the value at an index, or absent when the index names no
// value: the queries that run on every member or variable access skip index_value's
// null result.
template <class R, class F>
static inline R read_index(lua_State *L, int idx, R absent, F read) {
  // These are index_value's range rules written out again, so a change to one must be made in
  // both.
  api_check(L, L->ci->base <= L->top && L->top <= L->stack_last);
  if (idx > 0) {
    Value *o = L->ci->base + (idx - 1);
    return o < L->top ? read(o) : absent;
  }
  if (idx < 0) {
    Value *o = L->top + idx;
    return o >= L->ci->base ? read(o) : absent;
  }
  return absent;
}

// As index_value, but an invalid index reads as nil.
static Value *index_or_nil(lua_State *L, int idx) {
  Value *o = index_value(L, idx);
  if (o) return o;
  // Callers get a writable pointer to this one shared slot, so it is set to nil again on each use.
  // Callers that go on to run other code copy the value out first.
  set_nil(&L->nilslot);
  return &L->nilslot;
}

// Returns only when it has a table; otherwise the error unwinds past the caller, which can
// therefore use the result untested.
static Table *index_table(lua_State *L, int idx, const char *fname) {
  Value *o = index_value(L, idx);
  if (!o || o->tt != T_TABLE)
    call_runerror(L, "table expected in `%s' (got %s)", fname, o ? type_names[o->tt] : "no value");
  return o->v.h;
}

static void need_values(lua_State *L, int n, const char *fname) {
  if (L->top - L->ci->base < n) call_runerror(L, "not enough values on the stack for `%s'", fname);
}

static inline void push(lua_State *L, const Value *v) { call_push(L, v); }

// --- stack -------------------------------------------------------------------

LUA_API int lua_gettop(lua_State *L) { return int(L->top - L->ci->base); }

// Index -1 keeps the top and -3 pops two values. Growing fills the new slots with nil, since
// whatever lies above the old top is stale.
LUA_API void lua_settop(lua_State *L, int index) {
  if (index >= 0) {
    Value *nt = L->ci->base + index;
    if (nt > L->stack_last) call_stackoverflow(L);
    while (L->top < nt) set_nil(L->top++);
    L->top = nt;
  } else {
    Value *nt = L->top + index + 1;
    api_check(L, nt >= L->ci->base);  // no more values popped than the frame holds
    L->top = nt < L->ci->base ? L->ci->base : nt;
  }
}

LUA_API void lua_pushvalue(lua_State *L, int index) {
  Value v = *index_or_nil(L, index);
  push(L, &v);
}

// Moves the values above p down one slot. Field by field: the usual shift is
// a slot or two, which a memmove call would cost several times over.
static inline void shift_down(Value *p, Value *end) {
  // Going upwards reads each slot before it is overwritten. The last value ends up there twice,
  // and lua_remove drops the spare copy by lowering the top.
  for (; p + 1 < end; p++) {
    p->v = p[1].v;
    p->tt = p[1].tt;
  }
}

LUA_API void lua_remove(lua_State *L, int index) {
  Value *p = index_value(L, index);
  if (!p) return;
  shift_down(p, L->top);
  L->top--;
}

// Moves the top value into place: with a b c d and index 2, d is saved, c and then b move up a
// slot, and the result is a d b c. Shifting from the top down keeps values from being overwritten
// before they are copied.
LUA_API void lua_insert(lua_State *L, int index) {
  Value *p = index_value(L, index);
  if (!p) return;
  Value v = L->top[-1];
  for (Value *q = L->top - 1; q > p; q--) *q = q[-1];
  *p = v;
}

LUA_API int lua_stackspace(lua_State *L) { return int(L->stack_last - L->top); }

// --- queries -------------------------------------------------------------------

LUA_API int lua_type(lua_State *L, int index) {
  return read_index(L, index, int(LUA_TNONE), [](Value *o) { return int(o->tt); });
}

LUA_API const char *lua_typename(lua_State *, int t) {
  if (t == LUA_TNONE) return "no value";
  if (t >= 0 && t <= LUA_TFUNCTION) return type_names[t];
  return "?";
}

LUA_API int lua_isnumber(lua_State *L, int index) {
  Value *o = index_value(L, index);
  return o && to_number(o);
}

LUA_API int lua_isstring(lua_State *L, int index) {
  Value *o = index_value(L, index);
  return o && (o->tt == T_STRING || o->tt == T_NUMBER);
}

LUA_API int lua_iscfunction(lua_State *L, int index) {
  Value *o = index_value(L, index);
  return o && o->tt == T_FUNCTION && o->v.cl->isC;
}

LUA_API int lua_tag(lua_State *L, int index) {
  return read_index(L, index, int(LUA_NOTAG), [](Value *o) { return tag_of(o); });
}

// Both indices must name a value before raw_equal is asked, so two invalid indices do not count as
// equal.
LUA_API int lua_equal(lua_State *L, int index1, int index2) {
  Value *a = index_value(L, index1), *b = index_value(L, index2);
  return a && b && raw_equal(a, b);
}

LUA_API int lua_lessthan(lua_State *L, int index1, int index2) {
  Value *a = index_value(L, index1), *b = index_value(L, index2);
  if (!a || !b) return 0;
  Value x = *a, y = *b;
  return vm_lessthan(L, &x, &y, &x, &y);
}

// --- conversions ---------------------------------------------------------------

LUA_API double lua_tonumber(lua_State *L, int index) {
  Value *o = index_value(L, index);
  // A successful to_number leaves the number in the value itself, so v.n can be read straight
  // after. The 0 for a failed conversion looks like a real zero; lua_tonumberat tells the two
  // apart.
  return o && to_number(o) ? o->v.n : 0;
}

LUA_API const char *lua_tostring(lua_State *L, int index) {
  return read_index(L, index, static_cast<const char *>(nullptr), [L](Value *o) -> const char * {
    if (o->tt == T_STRING) return str_data(o->v.s);
    // A number becomes a string in its own stack slot, so the slot changes type. The pointer leads
    // into that string and holds only while the string stays reachable.
    return to_string(L, o) ? str_data(o->v.s) : nullptr;
  });
}

LUA_API size_t lua_strlen(lua_State *L, int index) {
  Value *o = index_value(L, index);
  return o && to_string(L, o) ? o->v.s->len : 0;
}

// The conversions of lua_tolstr and lua_tonumberat, out of line: the reads
// of a value that already has the type then need no frame.
__attribute__((noinline)) static const char *converted_lstr(lua_State *L, Value *o, size_t *len) {
  if (!to_string(L, o)) return nullptr;
  if (len) *len = o->v.s->len;
  return str_data(o->v.s);
}

__attribute__((noinline)) static int converted_number(Value *o, double *n) {
  if (!to_number(o)) return 0;
  *n = o->v.n;
  return 1;
}

LUA_API const char *lua_tolstr(lua_State *L, int index, size_t *len) {
  return read_index(L, index, static_cast<const char *>(nullptr), [L, len](Value *o) -> const char * {
    if (o->tt != T_STRING) return converted_lstr(L, o, len);
    if (len) *len = o->v.s->len;
    return str_data(o->v.s);
  });
}

LUA_API int lua_tonumberat(lua_State *L, int index, double *n) {
  return read_index(L, index, int(LUA_TNONE), [n](Value *o) {
    if (o->tt != T_NUMBER) return converted_number(o, n);
    *n = o->v.n;
    return 1;
  });
}

LUA_API lua_CFunction lua_tocfunction(lua_State *L, int index) {
  Value *o = index_value(L, index);
  return o && o->tt == T_FUNCTION && o->v.cl->isC ? o->v.cl->f : nullptr;
}

LUA_API void *lua_touserdata(lua_State *L, int index) {
  return read_index(L, index, static_cast<void *>(nullptr),
                    [](Value *o) -> void * { return o->tt == T_USERDATA ? o->v.u->p : nullptr; });
}

LUA_API const void *lua_topointer(lua_State *L, int index) {
  return read_index(L, index, static_cast<const void *>(nullptr), [](Value *o) -> const void * {
    return o->tt == T_TABLE || o->tt == T_FUNCTION ? o->v.p : nullptr;
  });
}

// --- pushing -------------------------------------------------------------------

LUA_API void lua_pushnil(lua_State *L) {
  Value v;
  set_nil(&v);
  push(L, &v);
}

LUA_API void lua_pushnumber(lua_State *L, double n) {
  Value v;
  set_num(&v, n);
  push(L, &v);
}

LUA_API void lua_pushlstring(lua_State *L, const char *s, size_t len) {
  // Making room first raises an overflow before the string is created. A null s gives an empty
  // string whatever len says.
  call_checkstack(L, 1);
  Value v;
  set_str(&v, str_new(L, s ? s : "", s ? len : 0));
  push(L, &v);
}

LUA_API void lua_pushstring(lua_State *L, const char *s) {
  if (s == nullptr) lua_pushnil(L);
  else lua_pushlstring(L, s, strlen(s));
}

LUA_API void lua_pushcclosure(lua_State *L, lua_CFunction fn, int n) {
  if (n < 0) n = 0;
  need_values(L, n, "lua_pushcclosure");
  // The n values stay on the stack, and so reachable, until they are copied into the closure. For
  // n = 2, i = 0 reads top[-2] and i = 1 reads top[-1], which keeps the order of pushing.
  Closure *c = fn_newC(L, fn, n);
  Value *up = cl_upvals(c);
  for (int i = 0; i < n; i++) up[i] = L->top[i - n];
  L->top -= n;
  Value v;
  set_closure(&v, c);
  push(L, &v);
}

LUA_API void lua_pushusertag(lua_State *L, void *u, int tag) {
  if (tag != LUA_ANYTAG && tag != 0 && (tag <= T_FUNCTION || tag > L->last_tag))
    call_runerror(L, "invalid tag for a userdata (%d)", tag);
  call_checkstack(L, 1);
  Value v;
  set_udata(&v, ud_get(L, u, tag));
  push(L, &v);
}

// --- globals -------------------------------------------------------------------

// The getglobal and setglobal events of the API, for an interned name.
static void push_global(lua_State *L, TString *name) {
  call_checkstack(L, 1);
  // The result slot is claimed and cleared before the lookup, so whatever a getglobal event pushes
  // lands above it.
  Value *res = L->top++;
  set_nil(res);
  vm_getglobal(L, name, res);
}

// The value at the top (need_values checked) goes to the global.
static void pop_global(lua_State *L, TString *name) {
  vm_setglobal(L, name, L->top - 1);
  L->top--;
}

LUA_API void lua_getglobal(lua_State *L, const char *name) { push_global(L, str_newz(L, name)); }

LUA_API void lua_setglobal(lua_State *L, const char *name) {
  need_values(L, 1, "lua_setglobal");
  pop_global(L, str_newz(L, name));
}

LUA_API void lua_geterrormessage(lua_State *L) { push_global(L, L->errname); }

LUA_API void lua_seterrormessage(lua_State *L) {
  need_values(L, 1, "lua_seterrormessage");
  // The handler is kept as the global named errname, the key run_handler looks up in L->gt when an
  // error is raised.
  pop_global(L, L->errname);
}

// Reads a global straight from the table, with no getglobal event. nameref must be a locked
// reference to a string, or the result is LUA_NOTAG; *udata is cleared first so that it is set on
// every path.
LUA_API int lua_rawglobaltag(lua_State *L, int nameref, void **udata) {
  *udata = nullptr;
  if (nameref < 0 || nameref >= L->nrefs || L->refs[nameref].st != REF_LOCKED) return LUA_NOTAG;
  const Value *name = &L->refs[nameref].value;
  if (name->tt != T_STRING) return LUA_NOTAG;
  const Value *v = tab_get(L->gt, name);
  if (v->tt == T_USERDATA) *udata = v->v.u->p;
  return tag_of(v);
}

LUA_API void lua_getglobals(lua_State *L) {
  Value v;
  set_table(&v, L->gt);
  push(L, &v);
}

LUA_API void lua_setglobals(lua_State *L) {
  need_values(L, 1, "lua_setglobals");
  Value *t = L->top - 1;
  if (t->tt != T_TABLE) call_runerror(L, "table expected in `lua_setglobals' (got %s)", type_names[t->tt]);
  // Error handling follows the new table too: a handler stored only in the old one is no longer
  // found by run_handler.
  L->gt = t->v.h;
  L->top--;
}

// --- tables --------------------------------------------------------------------

LUA_API void lua_gettable(lua_State *L, int index) {
  need_values(L, 1, "lua_gettable");
  // Copied because index_or_nil may have returned the shared nil slot. The key's slot then takes
  // the result, so the stack keeps its height; a negative index is counted with the key on top,
  // which makes -2 the value just below it.
  Value t = *index_or_nil(L, index);
  vm_gettable(L, &t, L->top - 1, L->top - 1);
}

LUA_API void lua_rawget(lua_State *L, int index) {
  need_values(L, 1, "lua_rawget");
  Table *h = index_table(L, index, "lua_rawget");
  Value *key = L->top - 1;
  if (key->tt == T_NIL) call_runerror(L, "table index is nil");
  *key = *tab_get(h, key);
}

LUA_API void lua_rawgeti(lua_State *L, int index, int n) {
  Table *h = index_table(L, index, "lua_rawgeti");
  Value v = *tab_getint(h, n);
  push(L, &v);
}

LUA_API void lua_settable(lua_State *L, int index) {
  need_values(L, 2, "lua_settable");
  Value t = *index_or_nil(L, index);
  vm_settable(L, &t, L->top - 2, L->top - 1);
  L->top -= 2;
}

LUA_API void lua_rawset(lua_State *L, int index) {
  need_values(L, 2, "lua_rawset");
  Table *h = index_table(L, index, "lua_rawset");
  *tab_set(L, h, L->top - 2) = L->top[-1];
  L->top -= 2;
}

LUA_API void lua_rawseti(lua_State *L, int index, int n) {
  need_values(L, 1, "lua_rawseti");
  Table *h = index_table(L, index, "lua_rawseti");
  *tab_setint(L, h, n) = L->top[-1];
  L->top--;
}

LUA_API void lua_newtable(lua_State *L) {
  call_checkstack(L, 1);
  Value v;
  set_table(&v, tab_new(L, 0, 0));
  push(L, &v);
}

LUA_API int lua_next(lua_State *L, int index) {
  need_values(L, 1, "lua_next");
  Table *h = index_table(L, index, "lua_next");
  // kv[0] goes in as the current key, and the next pair comes back. The new key replaces the old
  // one with its value above it, so the caller pops the value and keeps the key for the next step.
  // At the end the key is popped and 0 returned.
  Value kv[2];
  kv[0] = L->top[-1];
  if (tab_next(L, h, kv)) {
    call_checkstack(L, 1);
    L->top[-1] = kv[0];
    *L->top++ = kv[1];
    return 1;
  }
  L->top--;
  return 0;
}

LUA_API int lua_getn(lua_State *L, int index) { return tab_getn(L, index_table(L, index, "lua_getn")); }

// --- tags ------------------------------------------------------------------------

LUA_API int lua_newtag(lua_State *L) { return tm_newtag(L); }

LUA_API void lua_settag(lua_State *L, int tag) {
  need_values(L, 1, "lua_settag");
  if (tag <= T_FUNCTION || tag > L->last_tag) call_runerror(L, "tag %d was not created by `newtag'", tag);
  Value *o = L->top - 1;
  // The tag is stored in the object, not in the stack value, so other references to the same table
  // or userdata see the change.
  if (o->tt == T_TABLE) o->v.h->tag = tag;
  else if (o->tt == T_USERDATA) o->v.u->tag = tag;
  else call_runerror(L, "cannot change the tag of a %s", type_names[o->tt]);
}

LUA_API int lua_copytagmethods(lua_State *L, int tagto, int tagfrom) {
  // Checking both tags before the first copy means a bad one leaves tagto's methods as they were.
  tm_checktag(L, tagto);
  tm_checktag(L, tagfrom);
  for (int e = 0; e < EV_COUNT; e++)
    if (tm_valid(tagto, e)) tm_set(L, tagto, e, tm_slot(L, tagfrom, e));
  return tagto;
}

LUA_API void lua_gettagmethod(lua_State *L, int tag, const char *event) {
  int e = tm_checkevent(L, event, tag);
  tm_checktag(L, tag);
  Value v;
  set_nil(&v);
  // An event this tag cannot have a method for reads as nil here, whereas lua_settagmethod raises
  // an error for it.
  if (tm_valid(tag, e)) v = *tm_slot(L, tag, e);
  push(L, &v);
}

LUA_API void lua_settagmethod(lua_State *L, int tag, const char *event) {
  need_values(L, 1, "lua_settagmethod");
  int e = tm_checkevent(L, event, tag);
  tm_checktag(L, tag);
  if (!tm_valid(tag, e))
    call_runerror(L, "cannot change `%s' tag method for type `%s'%s", event_names[e], type_names[tag],
                  tag == T_TABLE || tag == T_USERDATA ? " with default tag" : "");
  Value *m = L->top - 1;
  if (m->tt != T_FUNCTION && m->tt != T_NIL) call_runerror(L, "tag method must be a function (or nil)");
  tm_set(L, tag, e, m);
  L->top--;
}

// --- references ------------------------------------------------------------------

LUA_API int lua_ref(lua_State *L, int lock) {
  need_values(L, 1, "lua_ref");
  Value *v = L->top - 1;
  if (v->tt == T_NIL) {
    L->top--;
    return LUA_REFNIL;
  }
  int ref;
  if (L->freeref >= 0) {
    // Freed slots are linked through nextfree, last freed first reused, and a negative index ends
    // the list. After 3 and then 5 are freed, freeref is 5 and its nextfree is 3, so the next
    // reference is 5.
    ref = L->freeref;
    L->freeref = L->refs[ref].nextfree;
  } else {
    if (L->nrefs >= (1 << 30)) call_runerror(L, "reference table overflow");
    // Growing may move the array, so no Ref pointer may be kept across a call to lua_ref.
    L->refs = mem_growvector(L, L->refs, &L->sizerefs, L->nrefs, 1 << 30);
    ref = L->nrefs++;
  }
  L->refs[ref].value = *v;
  L->refs[ref].st = lock ? REF_LOCKED : REF_WEAK;
  L->refs[ref].nextfree = -1;
  L->top--;
  return ref;
}

LUA_API int lua_getref(lua_State *L, int ref) {
  if (ref == LUA_REFNIL) {
    lua_pushnil(L);
    return 1;
  }
  if (ref < 0 || ref >= L->nrefs) return 0;
  Ref *r = &L->refs[ref];
  // For entries in other states nothing is pushed, so the caller must test the result before using
  // the stack top.
  if (r->st != REF_LOCKED && r->st != REF_WEAK) return 0;
  Value v = r->value;
  push(L, &v);
  return 1;
}

LUA_API void lua_unref(lua_State *L, int ref) {
  if (ref < 0 || ref >= L->nrefs) return;
  Ref *r = &L->refs[ref];
  // Stops a second release of the same reference: linking the slot in twice would make the free
  // list loop, and lua_ref would hand it out to two owners.
  if (r->st == REF_FREE) return;
  r->st = REF_FREE;
  set_nil(&r->value);
  r->nextfree = L->freeref;
  L->freeref = ref;
}

// --- calls -----------------------------------------------------------------------

namespace {
// Bundles the arguments of call_function, since call_protected passes its callee a single pointer.
struct CallArgs {
  Value *func;
  int nresults;
};
void do_call(lua_State *L, void *ud) {
  CallArgs *c = static_cast<CallArgs *>(ud);
  call_function(L, c->func, c->nresults);
}
}  // namespace

LUA_API int lua_call(lua_State *L, int nargs, int nresults) {
  // The error is raised inside a protected call of its own, so the handler still sees the message
  // but the caller gets a status instead of a jump to an outer level.
  if (nargs < 0 || L->top - L->ci->base < nargs + 1) {
    call_protected(
        L, [](lua_State *S, void *) { call_runerror(S, "not enough values on the stack for `lua_call'"); },
        nullptr, L->top);
    return LUA_ERRRUN;
  }
  CallArgs c{L->top - (nargs + 1), nresults};
  // The function's slot is the restore point, so a failure removes function and arguments. With
  // five values and nargs = 2, func is the third, and an error leaves the first two.
  return call_protected(L, do_call, &c, c.func);
}

LUA_API void lua_rawcall(lua_State *L, int nargs, int nresults) {
  need_values(L, nargs + 1, "lua_rawcall");
  call_function(L, L->top - (nargs + 1), nresults);
}

LUA_API void lua_error(lua_State *L, const char *s) { call_error(L, s, LUA_ERRRUN); }

// --- garbage collection ------------------------------------------------------------

LUA_API int lua_getgcthreshold(lua_State *L) {
  // Sizes are held in bytes and reported in Kbytes, rounded down: 5000 bytes give 4.
  size_t kb = L->gcthreshold >> 10;
  return kb > size_t(INT_MAX) ? INT_MAX : int(kb);
}

LUA_API int lua_getgccount(lua_State *L) {
  size_t kb = L->nblocks >> 10;
  return kb > size_t(INT_MAX) ? INT_MAX : int(kb);
}

LUA_API void lua_setgcthreshold(lua_State *L, int newthreshold) {
  // A negative value sets the largest size_t, a threshold memory use cannot pass. gc_check comes
  // after the store so that it works with the new limit.
  if (newthreshold < 0) L->gcthreshold = ~size_t(0);
  else L->gcthreshold = size_t(newthreshold) << 10;
  gc_check(L);
}

// --- miscellaneous ------------------------------------------------------------------

LUA_API void lua_concat(lua_State *L, int n) {
  if (n == 0) {
    lua_pushlstring(L, "", 0);
    return;
  }
  if (n < 2) return;
  need_values(L, n, "lua_concat");
  // The result lands in the first operand's slot: with n = 3 and operands in slots 5 to 7, it is
  // in slot 5 and the top drops from 8 to 6.
  vm_concat(L, L->top - n, L->top - 1);
  L->top -= n - 1;
  gc_check(L);
}

LUA_API void *lua_newuserdata(lua_State *L, size_t size) {
  call_checkstack(L, 1);
  Udata *u = ud_newblock(L, size);
  Value v;
  set_udata(&v, u);
  push(L, &v);
  // The block belongs to the userdata just pushed, so the pointer holds only while that userdata
  // stays reachable.
  return u->p;
}
