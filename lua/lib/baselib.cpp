/*
 * baselib.cpp -- base library: printing, conversions, tags, tables, calls.
 */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "lauxlib.h"
#include "luadebug.h"
#include "luaext.h"
#include "lualib.h"
#include "libutil.h"

/* ---- messages ---- */

static int base_alert(lua_State *L) {
  fputs(luaL_check_string(L, 1), stderr);
  return 0;
}

/* Default handler: the message and, for an error in a Lua function, its line. */
static int base_errormessage(lua_State *L) {
  const char *msg = luaL_check_string(L, 1);
  // The function goes on the stack before the buffer is started: the buffer may keep pieces on the
  // stack, and luaL_pushresult must leave the finished text right above the function for
  // lua_rawcall. When _ALERT holds no function, the message is dropped without a further error.
  lua_getglobal(L, LUA_ALERT);
  if (!lua_isfunction(L, -1)) return 0;
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  luaL_addstring(&b, "error: ");
  luaL_addstring(&b, msg);
  lua_Debug ar;
  if (lua_getstack(L, 1, &ar) && lua_getinfo(L, "Sl", &ar) && ar.currentline > 0 && ar.what &&
      strcmp(ar.what, "C") != 0) {
    char where[LUA_IDSIZE + 40];
    snprintf(where, sizeof(where), "\n  <%.70s: line %d>", ar.short_src, ar.currentline);
    luaL_addstring(&b, where);
  }
  luaL_addstring(&b, "\n");
  luaL_pushresult(&b);
  lua_rawcall(L, 1, 0);
  return 0;
}

static int base_print(lua_State *L) {
  int n = lua_gettop(L);
  // Looked up once for each call, so a script's own tostring is honoured. It stays on top between
  // arguments, and the count n is taken before it is pushed so that it is not printed itself.
  lua_getglobal(L, "tostring");
  for (int i = 1; i <= n; i++) {
    lua_pushvalue(L, -1);
    lua_pushvalue(L, i);
    lua_rawcall(L, 1, 1);
    const char *s = lua_tostring(L, -1);
    if (!s) lua_error(L, "`tostring' must return a string to `print'");
    if (i > 1) fputs("\t", stdout);
    fputs(s, stdout);
    lua_pop(L, 1);
  }
  fputs("\n", stdout);
  return 0;
}

/* ---- conversions ---- */

static int base_tonumber(lua_State *L) {
  int base = libU_optint(L, 2, 10);
  if (base == 10) {
    luaL_checkany(L, 1);
    // In base 10 a string that converts counts as a number. The other bases take the argument as a
    // string and parse it with strtoul.
    if (lua_isnumber(L, 1)) {
      lua_pushnumber(L, lua_tonumber(L, 1));
      return 1;
    }
  } else {
    const char *s = luaL_check_string(L, 1);
    luaL_arg_check(L, 2 <= base && base <= 36, 2, "base out of range");
    char *end;
    unsigned long n = strtoul(s, &end, base);
    if (end != s) {
      while (isspace((unsigned char)*end)) end++;
      // Only white space may follow the digits: in base 16 "ff " gives 255, while "fg" stops at
      // the g and ends in nil.
      if (*end == '\0') {
        lua_pushnumber(L, (double)n);
        return 1;
      }
    }
  }
  lua_pushnil(L);
  return 1;
}

static int base_tostring(lua_State *L) {
  char buff[64];
  switch (lua_type(L, 1)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
      // lua_tostring converts the value at its index, so it is given a copy and the argument keeps
      // its type.
      lua_pushvalue(L, 1);
      lua_tostring(L, -1); /* a number becomes its text in place */
      return 1;
    case LUA_TTABLE: snprintf(buff, sizeof(buff), "table: %p", lua_topointer(L, 1)); break;
    case LUA_TFUNCTION: snprintf(buff, sizeof(buff), "function: %p", lua_topointer(L, 1)); break;
    case LUA_TUSERDATA:
      snprintf(buff, sizeof(buff), "userdata(%d): %p", lua_tag(L, 1), lua_touserdata(L, 1));
      break;
    case LUA_TNIL: lua_pushstring(L, "nil"); return 1;
    default: luaL_argerror(L, 1, "value expected");
  }
  lua_pushstring(L, buff);
  return 1;
}

static int base_type(lua_State *L) {
  luaL_checkany(L, 1);
  lua_pushstring(L, lua_typename(L, lua_type(L, 1)));
  return 1;
}

/* ---- tags and tag methods ---- */

static int base_tag(lua_State *L) {
  luaL_checkany(L, 1);
  lua_pushnumber(L, lua_tag(L, 1));
  return 1;
}

static int base_newtag(lua_State *L) {
  lua_pushnumber(L, lua_newtag(L));
  return 1;
}

static int base_settag(lua_State *L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  int tag = libU_checkint(L, 2);
  // lua_settag works on the value on top. The copy refers to the same table, so the caller's table
  // gets the tag, and the copy left on the stack is the result.
  lua_pushvalue(L, 1);
  lua_settag(L, tag);
  return 1;
}

static int base_copytagmethods(lua_State *L) {
  int to = libU_checkint(L, 1);
  int from = libU_checkint(L, 2);
  lua_pushnumber(L, lua_copytagmethods(L, to, from));
  return 1;
}

static int base_settagmethod(lua_State *L) {
  int tag = libU_checkint(L, 1);
  const char *event = luaL_check_string(L, 2);
  luaL_arg_check(L, lua_isnil(L, 3) || lua_isfunction(L, 3), 3, "function or nil expected");
  if (strcmp(event, "gc") == 0) lua_error(L, "deprecated use: cannot set the `gc' tag method from Lua");
  // The old method is pushed first; lua_settagmethod then takes only the new one off the top,
  // which leaves the old one as the result.
  lua_gettagmethod(L, tag, event);
  lua_pushvalue(L, 3);
  lua_settagmethod(L, tag, event);
  return 1;
}

static int base_gettagmethod(lua_State *L) {
  int tag = libU_checkint(L, 1);
  const char *event = luaL_check_string(L, 2);
  if (strcmp(event, "gc") == 0) lua_error(L, "deprecated use: cannot get the `gc' tag method from Lua");
  lua_gettagmethod(L, tag, event);
  return 1;
}

/* ---- globals and raw access ---- */

static int base_globals(lua_State *L) {
  // The current table is pushed before any change, so it is what the caller gets back. Called
  // without arguments, that push lands at index 1 itself: the test below passes and the same table
  // is set again, which changes nothing.
  lua_getglobals(L);
  if (!lua_isnull(L, 1)) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_pushvalue(L, 1);
    lua_setglobals(L);
  }
  return 1;
}

static int base_getglobal(lua_State *L) {
  lua_getglobal(L, luaL_check_string(L, 1));
  return 1;
}

static int base_setglobal(lua_State *L) {
  const char *name = luaL_check_string(L, 1);
  luaL_checkany(L, 2);
  // lua_setglobal takes the value from the top, so surplus arguments have to go first. A nil value
  // is accepted, but a missing one is refused above.
  lua_settop(L, 2);
  lua_setglobal(L, name);
  return 0;
}

static int base_rawget(lua_State *L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_checkany(L, 2);
  lua_rawget(L, 1); /* the last argument is the key */
  return 1;
}

static int base_rawset(lua_State *L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_checkany(L, 2);
  luaL_checkany(L, 3);
  lua_rawset(L, 1); /* the last two arguments are key and value */
  lua_pushvalue(L, 1);
  return 1;
}

// One function serves each retired name: lua_baselibopen makes a closure per name, and its
// upvalue, which a call places above the arguments, is the name reported.
static int base_deprecated(lua_State *L) {
  luaL_verror(L, "function `%.20s' is deprecated", lua_tostring(L, -1));
  return 0;
}

/* ---- tables ---- */

static int base_next(lua_State *L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  // A missing key becomes nil, which starts the traversal. After the last pair lua_next pushes
  // nothing, and a single nil is returned.
  lua_settop(L, 2);
  if (lua_next(L, 1)) return 2;
  lua_pushnil(L);
  return 1;
}

static int base_foreach(lua_State *L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  lua_settop(L, 2);
  lua_pushnil(L);
  while (lua_next(L, 1)) {
    lua_pushvalue(L, 2);
    // Both copies use -3 because each push moves the top by one: the first finds the key at index
    // 3, the second the value at index 4. The originals must stay, as lua_next needs the key
    // again.
    lua_pushvalue(L, -3);
    lua_pushvalue(L, -3);
    lua_rawcall(L, 2, 1);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 2); /* result and value; the key stays for lua_next */
  }
  return 0;
}

static int base_foreachi(lua_State *L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  // The size is read once, so elements the callback adds past n are not visited. The first result
  // that is not nil ends the loop and becomes the result of foreachi.
  int n = lua_getn(L, 1);
  for (int i = 0; i < n;) { /* i never passes n, which may be INT_MAX */
    i++;
    lua_pushvalue(L, 2);
    lua_pushnumber(L, i);
    lua_rawgeti(L, 1, i);
    lua_rawcall(L, 2, 1);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
  }
  return 0;
}

static int base_getn(lua_State *L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_pushnumber(L, lua_getn(L, 1));
  return 1;
}

// t must be an absolute index, since the two pushes would shift a relative one.
static void set_n(lua_State *L, int t, int n) {
  lua_pushstring(L, "n");
  lua_pushnumber(L, n);
  lua_rawset(L, t);
}

/* A position argument of tinsert or tremove: a number out of the int range
   would otherwise be clamped to a far end of the table. */
static int check_pos(lua_State *L, int narg, double d) {
  // NaN fails both comparisons and is refused too. A fraction is cut toward zero, so 2.9 means
  // position 2.
  luaL_arg_check(L, d >= -2147483648.0 && d < 2147483648.0, narg, "position out of range");
  return (int)d;
}

static int base_tinsert(lua_State *L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  int v = lua_gettop(L); /* the value is the last argument */
  int n = lua_getn(L, 1);
  if (n == INT_MAX) lua_error(L, "table overflow in `tinsert'");
  int pos = (v == 2) ? n + 1 : check_pos(L, 2, luaL_check_number(L, 2));
  set_n(L, 1, n + 1);
  // Moves from the top down so that no element is overwritten before it is copied: with n = 3 and
  // pos = 2, t[3] goes to t[4], then t[2] to t[3], and slot 2 is free for the value.
  for (int i = n; i >= pos; i--) {
    lua_rawgeti(L, 1, i);
    lua_rawseti(L, 1, i + 1);
    // With pos at INT_MIN the loop condition cannot fail, so this stops i before the decrement
    // would overflow.
    if (i == INT_MIN) break;
  }
  lua_pushvalue(L, v);
  lua_rawseti(L, 1, pos);
  return 0;
}

static int base_tremove(lua_State *L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  int n = lua_getn(L, 1);
  int pos = check_pos(L, 2, luaL_opt_number(L, 2, n));
  if (n <= 0) return 0;
  lua_settop(L, 1);
  // The removed element stays at index 2, under everything the shift pushes and pops, and is the
  // result.
  lua_rawgeti(L, 1, pos);
  // With n = 4 and pos = 2, t[3] goes to t[2] and t[4] to t[3]; the old last slot is then set to
  // nil. With no position given pos is n, and nothing moves.
  for (int i = pos; i < n; i++) {
    lua_rawgeti(L, 1, i + 1);
    lua_rawseti(L, 1, i);
  }
  set_n(L, 1, n - 1);
  lua_pushnil(L);
  lua_rawseti(L, 1, n);
  return 1;
}

/* ---- sort: quicksort with median of three, raw access ---- */

/* Is the value at index a smaller than the one at index b? */
static int sort_less(lua_State *L, int a, int b) {
  // Index 2 holds the comparison function or nil, as base_sort arranges; nil selects the built-in
  // order. With a function, any result but nil counts as "smaller".
  if (lua_isnil(L, 2)) return lua_lessthan(L, a, b);
  int top = lua_gettop(L); /* relative indices shift with the pushes below */
  if (a < 0) a += top + 1;
  if (b < 0) b += top + 1;
  lua_pushvalue(L, 2);
  lua_pushvalue(L, a);
  lua_pushvalue(L, b);
  lua_rawcall(L, 2, 1);
  int res = !lua_isnil(L, -1);
  lua_pop(L, 1);
  return res;
}

/* Is t[i] smaller than t[j]? */
static int sort_less_elems(lua_State *L, int i, int j) {
  lua_rawgeti(L, 1, i);
  lua_rawgeti(L, 1, j);
  int res = sort_less(L, -2, -1);
  lua_pop(L, 2);
  return res;
}

static void sort_swap(lua_State *L, int i, int j) {
  lua_rawgeti(L, 1, i);
  lua_rawgeti(L, 1, j);
  // The top is the old t[j], so it goes to i first, and the old t[i] below it then goes to j.
  lua_rawseti(L, 1, i);
  lua_rawseti(L, 1, j);
}

static void sort_range(lua_State *L, int lo, int hi) {
  while (lo < hi) {
    // Orders the first, middle and last elements, which is the whole job for short ranges. For {3,
    // 1, 2} the ends swap to give {2, 1, 3}, then the middle and first swap to give {1, 2, 3}, and
    // the range returns at the length test.
    if (sort_less_elems(L, hi, lo)) sort_swap(L, lo, hi);
    if (hi - lo == 1) return;
    int mid = lo + (hi - lo) / 2;
    if (sort_less_elems(L, mid, lo)) sort_swap(L, mid, lo);
    else if (sort_less_elems(L, hi, mid)) sort_swap(L, mid, hi);
    if (hi - lo == 2) return;
    /* t[lo] <= pivot <= t[hi]; park the pivot at hi-1 */
    lua_rawgeti(L, 1, mid);
    // The scans compare against this copy on the stack. Its index is kept as an absolute one
    // because each scan pushes an element above it.
    int pivot = lua_gettop(L);
    sort_swap(L, mid, hi - 1);
    int i = lo, j = hi - 1;
    for (;;) {
      for (;;) {
        // With a consistent order the pivot at hi-1 stops this scan and t[lo] stops the one going
        // down. Passing either bound therefore means that the comparison function contradicts
        // itself, and the error keeps the scans inside the range.
        if (++i >= hi) lua_error(L, "invalid order function for sorting");
        lua_rawgeti(L, 1, i);
        int less = sort_less(L, -1, pivot);
        lua_pop(L, 1);
        if (!less) break;
      }
      for (;;) {
        if (--j < lo) lua_error(L, "invalid order function for sorting");
        lua_rawgeti(L, 1, j);
        int less = sort_less(L, pivot, -1);
        lua_pop(L, 1);
        if (!less) break;
      }
      if (j < i) break;
      sort_swap(L, i, j);
    }
    lua_pop(L, 1); /* pivot */
    // Once the scans have crossed, t[i] is not smaller than the pivot, so swapping it with hi-1
    // puts the pivot in its final place with the larger elements to its right.
    sort_swap(L, hi - 1, i);
    /* recurse into the smaller part, loop on the larger */
    if (i - lo < hi - i) {
      // Each recursive call gets less than half of the range, which keeps the depth near log2 of
      // the size: about 20 levels for a million elements.
      sort_range(L, lo, i - 1);
      lo = i + 1;
    } else {
      sort_range(L, i + 1, hi);
      hi = i - 1;
    }
  }
}

static int base_sort(lua_State *L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  int n = lua_getn(L, 1);
  // The function may be left out, but an explicit nil is refused here; only afterwards does
  // lua_settop fill an absent index 2 with nil.
  if (!lua_isnull(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
  lua_settop(L, 2); /* index 2: the comparison function or nil */
  sort_range(L, 1, n);
  return 0;
}

/* ---- running code ---- */

static int pass_results(lua_State *L, int status, int oldtop) {
  // The order must follow the error codes from LUA_ERRRUN to LUA_ERRERR, because the status less
  // LUA_ERRRUN is the index.
  static const char *const kinds[] = {"run-time error", "file error", "syntax error", "memory error",
                                      "error in error handling"};
  if (status == 0) {
    // Everything above oldtop is a result of the chunk, so callers must read oldtop before they
    // run it.
    int n = lua_gettop(L) - oldtop;
    if (n > 0) return n;
    lua_pushuserdata(L, NULL); /* the "no error" token */
    return 1;
  }
  lua_pushnil(L);
  if (status >= LUA_ERRRUN && status <= LUA_ERRERR) lua_pushstring(L, kinds[status - LUA_ERRRUN]);
  else lua_pushstring(L, "unknown error");
  return 2;
}

static int base_dofile(lua_State *L) {
  const char *name = luaL_opt_string(L, 1, NULL);
  int oldtop = lua_gettop(L);
  return pass_results(L, lua_dofile(L, name), oldtop);
}

static int base_dostring(lua_State *L) {
  size_t l;
  const char *s = luaL_check_lstr(L, 1, &l);
  const char *chunkname = luaL_opt_string(L, 2, s);
  if (l > 0 && s[0] == '\033') lua_error(L, "`dostring' cannot run pre-compiled code");
  int oldtop = lua_gettop(L);
  return pass_results(L, lua_dobuffer(L, s, l, chunkname), oldtop);
}

static int base_call(lua_State *L) {
  luaL_checktype(L, 2, LUA_TTABLE);
  const char *options = luaL_opt_string(L, 3, "");
  // Counted by position, so a nil passed as fourth argument is also installed as the handler.
  int has_handler = lua_gettop(L) >= 4;
  if (has_handler) { /* without one, the frame stays small for nested calls */
    lua_settop(L, 4);
    lua_geterrormessage(L); /* index 5: the handler to restore */
    lua_pushvalue(L, 4);
    lua_seterrormessage(L);
  }
  int n = lua_getn(L, 2);
  luaL_checkstack(L, n, "too many arguments");
  int oldtop = lua_gettop(L);
  lua_pushvalue(L, 1);
  for (int i = 1; i <= n; i++) lua_rawgeti(L, 2, i);
  int status = lua_call(L, n, LUA_MULTRET);
  // The old handler is put back before the status is looked at, so a failed call restores it as
  // well.
  if (has_handler) {
    lua_pushvalue(L, 5);
    lua_seterrormessage(L);
  }
  if (status != 0) {
    if (strchr(options, 'x')) {
      lua_pushnil(L);
      return 1;
    }
    lua_error(L, NULL); /* already reported */
  }
  if (strchr(options, 'p')) lua_error(L, "deprecated option `p' in `call'");
  return lua_gettop(L) - oldtop;
}

static int base_assert(lua_State *L) {
  luaL_checkany(L, 1);
  if (lua_isnil(L, 1)) luaL_verror(L, "assertion failed!  %.90s", luaL_opt_string(L, 2, ""));
  return 0;
}

static int base_error(lua_State *L) {
  lua_error(L, luaL_opt_string(L, 1, NULL));
  return 0;
}

/* ---- garbage collection ---- */

static int base_collectgarbage(lua_State *L) {
  // With no argument the threshold is 0, below what is in use, which makes the engine collect at
  // once.
  lua_setgcthreshold(L, libU_optint(L, 1, 0));
  return 0;
}

static int base_gcinfo(lua_State *L) {
  lua_pushnumber(L, lua_getgccount(L));
  lua_pushnumber(L, lua_getgcthreshold(L));
  return 2;
}

// lua_iolibopen also sets the global LUA_ERRORMESSAGE, so the library opened last supplies the
// default handler.
static const struct luaL_reg base_funcs[] = {
    {LUA_ALERT, base_alert},
    {LUA_ERRORMESSAGE, base_errormessage},
    {"assert", base_assert},
    {"call", base_call},
    {"collectgarbage", base_collectgarbage},
    {"copytagmethods", base_copytagmethods},
    {"dofile", base_dofile},
    {"dostring", base_dostring},
    {"error", base_error},
    {"foreach", base_foreach},
    {"foreachi", base_foreachi},
    {"gcinfo", base_gcinfo},
    {"getglobal", base_getglobal},
    {"getn", base_getn},
    {"gettagmethod", base_gettagmethod},
    {"globals", base_globals},
    {"newtag", base_newtag},
    {"next", base_next},
    {"print", base_print},
    {"rawget", base_rawget},
    {"rawgettable", base_rawget},
    {"rawset", base_rawset},
    {"rawsettable", base_rawset},
    {"setglobal", base_setglobal},
    {"settag", base_settag},
    {"settagmethod", base_settagmethod},
    {"sort", base_sort},
    {"tag", base_tag},
    {"tinsert", base_tinsert},
    {"tonumber", base_tonumber},
    {"tostring", base_tostring},
    {"tremove", base_tremove},
    {"type", base_type},
};

LUALIB_API void lua_baselibopen(lua_State *L) {
  static const char *const deprecated[] = {"foreachvar", "nextvar", "rawgetglobal", "rawsetglobal"};
  luaL_openl(L, base_funcs);
  for (const char *name : deprecated) {
    lua_pushstring(L, name);
    lua_pushcclosure(L, base_deprecated, 1);
    lua_setglobal(L, name);
  }
  lua_pushstring(L, LUA_VERSION);
  lua_setglobal(L, "_VERSION");
}
