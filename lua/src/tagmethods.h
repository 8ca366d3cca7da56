// Tags and the table of tag methods.
#pragma once

#include "state.h"

namespace eng {

extern const char *const event_names[EV_COUNT];
extern const char *const type_names[6];

void tm_init(lua_State *L);
// Bytes of the block holding the methods and masks of ntags tags.
size_t tm_bytes(int ntags);
int tm_newtag(lua_State *L);
// Events accepted by the basic tags 0..5 (bit per event); user tags take all.
inline constexpr uint32_t tm_basic_valid[6] = {
    // userdata: no index, getglobal, setglobal, gc
    0x7FFF & ~((1u << EV_INDEX) | (1u << EV_GETGLOBAL) | (1u << EV_SETGLOBAL) | (1u << EV_GC)),
    0x7FFF,                                                                            // nil: everything
    (1u << EV_GETTABLE) | (1u << EV_SETTABLE) | (1u << EV_POW) | (1u << EV_FUNCTION),  // number
    (1u << EV_GETTABLE) | (1u << EV_SETTABLE) | (1u << EV_FUNCTION),                   // string
    // table: no gettable, settable, getglobal, setglobal, gc
    0x7FFF & ~((1u << EV_GETTABLE) | (1u << EV_SETTABLE) | (1u << EV_GETGLOBAL) | (1u << EV_SETGLOBAL) |
               (1u << EV_GC)),
    // function: no index, getglobal, gc, function
    0x7FFF & ~((1u << EV_INDEX) | (1u << EV_GETGLOBAL) | (1u << EV_GC) | (1u << EV_FUNCTION)),
};

constexpr bool tm_valid(int tag, int ev) {
  if (tag >= 0 && tag < 6) return (tm_basic_valid[tag] >> ev) & 1;
  return true;
}
// Index of a valid event name; raises the documented errors otherwise.
int tm_checkevent(lua_State *L, const char *name, int tag);
void tm_checktag(lua_State *L, int tag);

}  // namespace eng
