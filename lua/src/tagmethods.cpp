/*
 * Keeps, for each tag, a row of method values and a 16-bit mask, all in one block. tm_init must
 * run first: it makes room for 16 tags and creates the event name strings. tm_newtag then hands
 * out tags in sequence, growing the block as needed, while the two checks turn bad event names and
 * tags into errors.
 */
#include "tagmethods.h"

#include "calls.h"
#include "mem.h"
#include "strtab.h"

namespace eng {

// The position is the event's number: tm_checkevent returns it, and tm_init fills evnames in the
// same order.
const char *const event_names[EV_COUNT] = {"gettable", "settable", "index",  "getglobal", "setglobal",
                                           "add",      "sub",      "mul",    "div",       "pow",
                                           "unm",      "lt",       "concat", "gc",        "function"};

const char *const type_names[6] = {"userdata", "nil", "number", "string", "table", "function"};

// The methods and, after them, the tags' masks share one block, so that
// growing it cannot fail halfway.
size_t tm_bytes(int ntags) { return size_t(ntags) * (EV_COUNT * sizeof(Value) + sizeof(uint16_t)); }

static void grow(lua_State *L, int ntags) {
  if (ntags <= L->sizetms) return;
  int old = L->sizetms;
  int ns = old * 2;
  if (ns < ntags) ns = ntags;
  if (ns > (1 << 24)) call_runerror(L, "too many tags");
  char *block = static_cast<char *>(mem_realloc(L, L->tms, tm_bytes(old), tm_bytes(ns)));
  uint16_t *mask = reinterpret_cast<uint16_t *>(block + size_t(ns) * EV_COUNT * sizeof(Value));
  // the masks move up past the new methods before those are cleared
  memmove(mask, block + size_t(old) * EV_COUNT * sizeof(Value), size_t(old) * sizeof(uint16_t));
  memset(mask + old, 0, size_t(ns - old) * sizeof(uint16_t));
  L->tms = reinterpret_cast<Value *>(block);
  L->tmmask = mask;
  for (int i = old * EV_COUNT; i < ns * EV_COUNT; i++) set_nil(&L->tms[i]);
  L->sizetms = ns;
}

void tm_init(lua_State *L) {
  grow(L, 16);
  L->last_tag = T_FUNCTION;
  for (int e = 0; e < EV_COUNT; e++) L->evnames[e] = str_fixed(L, event_names[e]);
}

int tm_newtag(lua_State *L) {
  // Tags count from 0, so tag last_tag + 1 needs last_tag + 2 rows: with last_tag 15 and 16 rows,
  // the block grows to 32 and 16 is returned.
  grow(L, L->last_tag + 2);
  return ++L->last_tag;
}

int tm_checkevent(lua_State *L, const char *name, int tag) {
  if (strcmp(name, "le") == 0 || strcmp(name, "gt") == 0 || strcmp(name, "ge") == 0)
    call_runerror(L, "event `%.20s' is deprecated", name);
  // gc is in event_names, so the search below would accept it for tables.
  if (strcmp(name, "gc") == 0 && tag == T_TABLE) call_runerror(L, "event `gc' for tables is deprecated");
  for (int e = 0; e < EV_COUNT; e++)
    if (strcmp(name, event_names[e]) == 0) return e;
  call_runerror(L, "`%.50s' is not a valid event name", name);
}

void tm_checktag(lua_State *L, int tag) {
  if (tag < 0 || tag > L->last_tag) call_runerror(L, "%d is not a valid tag", tag);
}

}  // namespace eng
