/*
 * Runs functions and carries errors for a Lua state. call_function counts nested calls, has
 * call_precall set up the frame and enters vm_execute when that asks for it; call_cfunction builds
 * a C function's frame, runs it and hands its results on. Errors travel outwards: call_runerror
 * formats the message, call_error runs the handler while the failing frames are still in place,
 * and call_throw jumps to the innermost call_protected, found through the L->errorJmp chain.
 * call_protected then puts back the frame, counters, flags and stack top it saved, so the code in
 * between need not.
 */
#include "calls.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "debug.h"
#include "gc.h"
#include "strtab.h"
#include "table.h"
#include "tagmethods.h"
#include "vm.h"

namespace eng {

void call_throw(lua_State *L, int status) {
  if (L->errorJmp) {
    L->errorJmp->status = status;
    longjmp(L->errorJmp->buf, 1);
  }
  exit(EXIT_FAILURE);
}

static void run_handler(lua_State *L, const char *msg) {
  const Value *h = tab_getstr(L->gt, L->errname);
  if (!is_function(h)) return;
  Value *oldtop = L->top;
  // A Lua frame may have live registers above L->top, so the handler and its message are pushed
  // beyond ci->top to leave them intact.
  if (L->ci->isLua && L->top < L->ci->top) L->top = L->ci->top;
  Value hv = *h;
  call_push(L, &hv);
  Value mv;
  set_str(&mv, str_new(L, msg, strlen(msg)));
  call_push(L, &mv);
  call_function(L, L->top - 2, 0);
  L->top = oldtop;
}

void call_error(lua_State *L, const char *msg, int status) {
  if (msg) run_handler(L, msg);
  if (!L->errorJmp) {
    run_handler(L, "unable to recover; exiting\n");
    exit(EXIT_FAILURE);
  }
  call_throw(L, status);
}

void call_runerror(lua_State *L, const char *fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  call_error(L, buf, LUA_ERRRUN);
}

void call_stackoverflow(lua_State *L) {
  // The first overflow opens the reserve up to stack_limit so that the handler has room to run;
  // another one within it throws LUA_ERRERR without calling the handler. call_protected puts the
  // old limit back.
  if (L->stack_last == L->stack_limit) call_throw(L, LUA_ERRERR);
  L->stack_last = L->stack_limit;
  call_error(L, "stack overflow", LUA_ERRRUN);
}

int call_protected(lua_State *L, void (*f)(lua_State *, void *), void *ud, Value *restore) {
  CallInfo *const oldci = L->ci;
  const int oldnC = L->nCcalls;
  const bool oldhooks = L->allowhooks;
  Value *const oldlast = L->stack_last;
  const bool oldblocked = L->gcblocked;
  const ptrdiff_t restore_at = restore - L->stack;
  ErrorJmp lj;
  lj.prev = L->errorJmp;
  lj.status = 0;
  L->errorJmp = &lj;
  if (setjmp(lj.buf) == 0) f(L, ud);
  L->errorJmp = lj.prev;
  int status = lj.status;
  if (status != 0) {
    L->ci = oldci;
    L->nCcalls = oldnC;
    L->allowhooks = oldhooks;
    L->stack_last = oldlast;
    L->gcblocked = oldblocked;
    L->top = L->stack + restore_at;
  }
  return status;
}

void call_hook(lua_State *L, lua_Hook hook, CallInfo *ci, const char *event) {
  if (!L->allowhooks || hook == nullptr) return;
  if (L->ci + 1 >= L->end_ci || L->stack_last - L->top < LUA_MINSTACK + 1) return;
  Value *oldtop = L->top;
  CallInfo *oldci = L->ci;
  lua_Debug ar;
  ar.event = event;
  ar._func = reinterpret_cast<lua_TObject *>(ci);
  ar.currentline = dbg_currentline(ci);
  // The hook gets a window of its own above the hooked frame.
  CallInfo *hc = ++L->ci;
  hc->func = ci->func;
  hc->base = L->top;
  hc->top = L->top;
  hc->savedpc = nullptr;
  hc->nresults = 0;
  hc->linehook = hc->callhook = nullptr;
  hc->lastline = -1;
  hc->isLua = false;
  hc->hidden = true;
  // Hooks stay off while one runs, so code it calls cannot set off another. If the hook raises an
  // error, call_protected restores the flag.
  L->allowhooks = false;
  hook(L, &ar);
  L->allowhooks = true;
  L->ci = oldci;
  L->top = oldtop;
}

__attribute__((noinline)) Value *call_functiontm(lua_State *L, Value *func) {
  const Value *tm = tm_get(L, tag_of(func), EV_FUNCTION);
  if (tm == nullptr) {
    char desc[200];
    dbg_describe(L, func, desc, sizeof desc);
    call_runerror(L, "attempt to call %s", desc);
  }
  Value m = *tm;
  call_checkstack(L, 1);
  // Turns f a b into m f a b, so the tag method gets the called value as its first argument.
  for (Value *p = L->top; p > func; p--) *p = p[-1];
  L->top++;
  *func = m;
  return func;
}

void call_packvarargs(lua_State *L, Proto *p, Value *base, int nargs) {
  // With 2 parameters and 5 arguments nextra is 3: the table gets elements 1 to 3 and n = 3, then
  // replaces the third argument at base + 2.
  int nextra = nargs - p->numparams;
  Value *extra = base + p->numparams;
  Table *t = tab_new(L, nextra, 1);
  for (int i = 0; i < nextra; i++) *tab_setint(L, t, i + 1) = extra[i];
  set_num(tab_setstr(L, t, str_newlit(L, "n")), nextra);
  set_table(extra, t);
}

void call_hookentry(lua_State *L, CallInfo *ci) { call_hook(L, ci->callhook, ci, "call"); }

// A C frame writes only what C frames read (no line or pc fields), and
// returns without the hook test when no call hook is set.
void call_cfunction(lua_State *L, Value *func, Closure *cl, int nresults) {
  int nups = cl->nups;
  call_checkstack(L, nups + LUA_MINSTACK);
  if (L->ci + 1 >= L->end_ci) call_stackoverflow(L);
  if (nups > 0) {
    Value *up = cl_upvals(cl);
    // Upvalues follow the arguments: with 2 arguments and 1 upvalue, the function finds the
    // upvalue at index 3.
    for (int i = 0; i < nups; i++) *L->top++ = up[i];
  }
  CallInfo *ci = ++L->ci;
  ci->func = func;
  ci->base = func + 1;
  ci->top = L->top;
  ci->nresults = nresults;
  ci->isLua = false;
  ci->hidden = false;
  ci->savedpc = nullptr;
  ci->linehook = nullptr;
  lua_Hook hook = L->allowhooks ? L->callhook : nullptr;
  ci->callhook = hook;
  if (hook) call_hook(L, hook, ci, "call");
  // After the call everything is read again from the frame, so that
  // little has to be kept in registers across it.
  int n = cl->f(L);
  ci = L->ci;
  int avail = int(L->top - ci->base);
  if (n < 0) n = 0;
  if (n > avail) n = avail;
  if (ci->callhook) {
    call_postcall(L, L->top - n);
    return;
  }
  L->ci = ci - 1;
  call_moveresults(L, ci->func, L->top - n, n, ci->nresults);
  gc_check(L);
}

void call_hookreturn(lua_State *L, CallInfo *ci) {
  ci->savedpc = nullptr;  // the function has returned: no current line
  call_hook(L, ci->callhook, ci, "return");
}

void call_function(lua_State *L, Value *func, int nresults) {
  ptrdiff_t at = func - L->stack;
  if (++L->nCcalls >= MAX_C_CALLS) {
    // Only the call that reaches the limit exactly raises the ordinary error. The handler's own
    // call counts beyond it and may still run, until STACK_RESERVE more levels force a direct
    // throw.
    if (L->nCcalls == MAX_C_CALLS) call_error(L, "stack overflow", LUA_ERRRUN);
    if (L->nCcalls >= MAX_C_CALLS + STACK_RESERVE) call_throw(L, LUA_ERRERR);
  }
  if (call_precall(L, L->stack + at, nresults)) vm_execute(L, L->ci);
  L->nCcalls--;
}

}  // namespace eng
