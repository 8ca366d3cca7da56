// Calls, the stack, errors and protected execution.
#pragma once

#include "gc.h"
#include "state.h"

namespace eng {

[[noreturn]] void call_throw(lua_State *L, int status);
// Runs the error handler with msg (if not null), then unwinds with status.
[[noreturn]] void call_error(lua_State *L, const char *msg, int status);
[[noreturn]] void call_runerror(lua_State *L, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
[[noreturn]] void call_stackoverflow(lua_State *L);

// Ensures n free slots above top.
inline void call_checkstack(lua_State *L, int n) {
  if (L->stack_last - L->top < n) call_stackoverflow(L);
}
inline void call_push(lua_State *L, const Value *v) {
  if (L->top >= L->stack_last) call_stackoverflow(L);
  *L->top++ = *v;
}

// Runs f(L, ud); on error restores the state, sets top to `restore` and
// returns the status.
int call_protected(lua_State *L, void (*f)(lua_State *, void *), void *ud, Value *restore);

// Calls the value at func with the arguments above it up to top.
// Results start at func; top is left after the last one.
void call_function(lua_State *L, Value *func, int nresults);

// Runs C function cl at func (arguments up to top) in a frame of its own;
// its results end at func, as for any call.
void call_cfunction(lua_State *L, Value *func, Closure *cl, int nresults);

// Replaces the non-function callee at func by its `function' tag method,
// which gets the callee as its first argument; returns func.
Value *call_functiontm(lua_State *L, Value *func);

// The out-of-line parts of entering and leaving a Lua frame.
void call_packvarargs(lua_State *L, Proto *p, Value *base, int nargs);
void call_hookentry(lua_State *L, CallInfo *ci);
void call_hookreturn(lua_State *L, CallInfo *ci);

// Pushes the frame of Lua function cl at func (arguments up to top):
// missing parameters are nil, extra ones go to `arg' if cl takes them.
// Inline: the VM enters its Lua callees through it.
__attribute__((always_inline)) inline void call_enterlua(lua_State *L, Value *func, Closure *cl,
                                                         int nresults) {
  Proto *p = cl->p;
  Value *base = func + 1;
  if (L->stack_last - base < int(p->maxstack) + 1) call_stackoverflow(L);
  int nargs = int(L->top - base);
  if (nargs < p->numparams) {
    for (int i = nargs; i < p->numparams; i++) set_nil(base + i);
    nargs = p->numparams;
  }
  if (p->is_vararg) call_packvarargs(L, p, base, nargs);
  if (L->ci + 1 >= L->end_ci) call_stackoverflow(L);
  CallInfo *ci = ++L->ci;
  ci->func = func;
  ci->base = base;
  ci->top = base + p->maxstack;
  ci->savedpc = p->code;
  ci->nresults = nresults;
  ci->isLua = true;
  ci->hidden = false;
  ci->lastline = -1;
  ci->lastpc = -1;
  ci->linehook = L->allowhooks ? L->linehook : nullptr;
  ci->callhook = L->allowhooks ? L->callhook : nullptr;
  L->top = ci->top;
  if (ci->callhook) call_hookentry(L, ci);
}

// Prepares a call. For a Lua function pushes its frame and returns true
// (the VM runs it); a C function runs at once and false is returned.
// Inline: the VM's calls go through it.
__attribute__((always_inline)) inline bool call_precall(lua_State *L, Value *func, int nresults) {
  if (!is_function(func)) func = call_functiontm(L, func);
  Closure *cl = func->v.cl;
  if (!cl->isC) {
    call_enterlua(L, func, cl, nresults);
    return true;
  }
  call_cfunction(L, func, cl, nresults);
  return false;
}

// Moves the n results at firstres down to res, as many as wanted
// (LUA_MULTRET: all), missing ones nil; top ends after them.
inline void call_moveresults(lua_State *L, Value *res, const Value *firstres, int n, int wanted) {
  if (wanted == 1) {  // the commonest call: one result
    if (n > 0) *res = *firstres;
    else set_nil(res);
    L->top = res + 1;
  } else if (wanted == 0) {  // a call made as a statement
    L->top = res;
  } else if (wanted == LUA_MULTRET) {
    for (int i = 0; i < n; i++) res[i] = firstres[i];
    L->top = res + n;
  } else {
    int i = 0;
    for (; i < n && i < wanted; i++) res[i] = firstres[i];
    for (; i < wanted; i++) set_nil(res + i);
    L->top = res + wanted;
  }
}

// Finishes the frame L->ci whose results start at firstres: they move down
// to its function's slot. Inline, as call_enterlua.
inline void call_postcall(lua_State *L, Value *firstres) {
  CallInfo *ci = L->ci;
  if (ci->callhook) call_hookreturn(L, ci);
  int n = int(L->top - firstres);
  L->ci = ci - 1;
  call_moveresults(L, ci->func, firstres, n, ci->nresults);
  gc_check(L);
}

void call_hook(lua_State *L, lua_Hook hook, CallInfo *ci, const char *event);

}  // namespace eng
