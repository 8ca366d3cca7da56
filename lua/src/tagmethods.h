// Tags and the table of tag methods.
#pragma once

#include "state.h"

namespace eng {

extern const char *const event_names[EV_COUNT];
extern const char *const type_names[6];

void tm_init(lua_State *L);
int tm_newtag(lua_State *L);
bool tm_valid(int tag, int ev);
// Index of a valid event name; raises the documented errors otherwise.
int tm_checkevent(lua_State *L, const char *name, int tag);
void tm_checktag(lua_State *L, int tag);

}  // namespace eng
