// Calls, the stack, errors and protected execution.
#pragma once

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

// Prepares a call. For a Lua function pushes its frame and returns true
// (the VM runs it); a C function runs at once and false is returned.
bool call_precall(lua_State *L, Value *func, int nresults);
// Finishes the frame L->ci whose results start at firstres.
void call_postcall(lua_State *L, Value *firstres);

void call_hook(lua_State *L, lua_Hook hook, CallInfo *ci, const char *event);

}  // namespace eng
