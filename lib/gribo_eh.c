/*
** gribo_eh.c -- recording failed type tests and raising errors, with the
** "#f" and "#v" messages completed from the recorded failure.
*/
#include <stdio.h>

#include "gribo_int.h"

static char message_buffer[GRIBO_BUFSIZE];
static char exception_buffer[GRIBO_BUFSIZE];

void griboI_eh_set(lua_State *L, int narg, const char *provided, const char *expected) {
  lua_pushnumber(L, narg);
  griboI_setregistry(L, GRIBO_REG_ERR_NARG);
  lua_pushstring(L, provided);
  griboI_setregistry(L, GRIBO_REG_ERR_PROV);
  lua_pushstring(L, expected);
  griboI_setregistry(L, GRIBO_REG_ERR_EXP);
}

/* Pushes the recorded text under key and returns it, "[undefined]" when
   no test has failed yet; the pushed value keeps the text alive. */
static const char *recorded(lua_State *L, const char *key) {
  griboI_getregistry(L, key);
  return lua_isstring(L, -1) ? lua_tostring(L, -1) : "[undefined]";
}

void gribo_error(lua_State *L, const char *msg) {
  const char *text, *provided, *expected;
  if (msg[0] != '#') lua_error(L, msg);
  text = msg[1] != '\0' ? msg + 2 : msg + 1;
  provided = recorded(L, GRIBO_REG_ERR_PROV);
  expected = recorded(L, GRIBO_REG_ERR_EXP);
  if (msg[1] == 'f') {
    int narg;
    griboI_getregistry(L, GRIBO_REG_ERR_NARG);
    narg = (int)lua_tonumber(L, -1);
    snprintf(message_buffer, sizeof message_buffer, "%s\n     argument #%d is '%s'; '%s' expected.\n", text,
             narg, provided, expected);
  } else if (msg[1] == 'v')
    snprintf(message_buffer, sizeof message_buffer, "%s\n     value is '%s'; '%s' expected.\n", text,
             provided, expected);
  else snprintf(message_buffer, sizeof message_buffer, "%s", text);
  lua_error(L, message_buffer);
}

/* The text is copied, so that it outlives the exception object. */
int gribo_seterror(lua_State *L, const char *msg) {
  int mark = griboI_directmark(L);
  if (mark == GRIBO_MARK_NONE) gribo_error(L, msg);
  lua_pushstring(L, msg);
  if (mark == GRIBO_MARK_RETURN) return -1;
  griboI_setrefused(L);
  return 0;
}

int gribo_exception(const char *what) {
  snprintf(exception_buffer, sizeof exception_buffer, "%s", what != NULL ? what : "unknown C++ exception");
  return 1;
}

void gribo_raiseexception(lua_State *L) { lua_error(L, exception_buffer); }
