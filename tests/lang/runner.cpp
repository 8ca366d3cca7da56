// Runs Lua 4.0 test scripts on the engine core with a small set of built-in
// functions, and reports how many assertions passed and failed.
//
// Usage: lang_runner [prelude.lua ...] script.lua
// Every file is run in order in one state; the last one names the summary.
//
// Functions named like Lua 4.0 base-library functions behave like them for
// the cases the scripts use; functions only this runner offers start with T_.
// Every function here may be left by a longjmp (lua_error), so none of them
// keeps an object with a destructor in its frame.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lua.h"
#include "luadebug.h"

namespace {

int g_passed = 0;
int g_failed = 0;
const char *g_script_source = "";  // "@" + path of the script being reported

// Message captured by the handler that T_pcall and T_dostring install.
std::string g_errmsg;
bool g_has_errmsg = false;

// Text collected by T_log (used to observe gc methods run by lua_close).
std::string g_log;

// ---------------------------------------------------------------- checks

[[noreturn]] void arg_error(lua_State *L, int narg, const char *fname, const char *extra) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "bad argument #%d to `%s' (%s)", narg, fname, extra);
  lua_error(L, buf);
  std::abort();  // lua_error does not return
}

void check_type(lua_State *L, int narg, int t, const char *fname) {
  if (lua_type(L, narg) != t) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%s expected, got %s", lua_typename(L, t),
                  lua_typename(L, lua_type(L, narg)));
    arg_error(L, narg, fname, buf);
  }
}

void check_any(lua_State *L, int narg, const char *fname) {
  if (lua_isnull(L, narg)) arg_error(L, narg, fname, "value expected");
}

double check_number(lua_State *L, int narg, const char *fname) {
  if (!lua_isnumber(L, narg)) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "number expected, got %s", lua_typename(L, lua_type(L, narg)));
    arg_error(L, narg, fname, buf);
  }
  return lua_tonumber(L, narg);
}

const char *check_lstr(lua_State *L, int narg, const char *fname, size_t *len) {
  if (!lua_isstring(L, narg)) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "string expected, got %s", lua_typename(L, lua_type(L, narg)));
    arg_error(L, narg, fname, buf);
  }
  if (len) *len = lua_strlen(L, narg);
  return lua_tostring(L, narg);
}

int opt_int(lua_State *L, int narg, int def, const char *fname) {
  return lua_isnull(L, narg) ? def : static_cast<int>(check_number(L, narg, fname));
}

// ------------------------------------------------------------- reporting

// Line of the innermost active function of the script (skipping the
// prelude and C functions), or -1.
int script_line(lua_State *L) {
  lua_Debug ar;
  for (int level = 1; lua_getstack(L, level, &ar); ++level) {
    if (!lua_getinfo(L, "Sl", &ar)) break;
    if (ar.source && std::strcmp(ar.source, g_script_source) == 0) return ar.currentline;
  }
  return -1;
}

// Default handler for errors no test catches: the message and where it arose.
int report_error(lua_State *L) {
  const char *msg = lua_isstring(L, 1) ? lua_tostring(L, 1) : "(no message)";
  std::fprintf(stderr, "error: %s\n", msg);
  lua_Debug ar;
  for (int level = 1; level <= 12 && lua_getstack(L, level, &ar); ++level) {
    if (!lua_getinfo(L, "Sl", &ar)) break;
    std::fprintf(stderr, "  %d: %s line %d\n", level, ar.short_src, ar.currentline);
  }
  return 0;
}

// ------------------------------------------------- base-library look-alikes

int b_assert(lua_State *L) {
  check_any(L, 1, "assert");
  if (!lua_isnil(L, 1)) {
    ++g_passed;
    return 0;
  }
  // A failed assertion is counted and reported; the script goes on so that
  // one run shows every failing case.
  ++g_failed;
  const char *m = lua_isstring(L, 2) ? lua_tostring(L, 2) : "";
  std::fprintf(stderr, "FAIL line %d: assertion failed!  %s\n", script_line(L), m);
  return 0;
}

// Pushes the text tostring gives for the value at index i.
void push_text(lua_State *L, int i) {
  char buf[64];
  switch (lua_type(L, i)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
      lua_pushvalue(L, i);
      lua_tostring(L, -1);  // converts the copy, not the argument
      return;
    case LUA_TNIL: lua_pushstring(L, "nil"); return;
    case LUA_TTABLE: std::snprintf(buf, sizeof buf, "table: %p", lua_topointer(L, i)); break;
    case LUA_TFUNCTION: std::snprintf(buf, sizeof buf, "function: %p", lua_topointer(L, i)); break;
    default: std::snprintf(buf, sizeof buf, "userdata(%d): %p", lua_tag(L, i), lua_touserdata(L, i)); break;
  }
  lua_pushstring(L, buf);
}

int b_tostring(lua_State *L) {
  check_any(L, 1, "tostring");
  push_text(L, 1);
  return 1;
}

int b_print(lua_State *L) {
  int n = lua_gettop(L);
  for (int i = 1; i <= n; ++i) {
    push_text(L, i);
    if (i > 1) std::fputs("\t", stdout);
    std::fwrite(lua_tostring(L, -1), 1, lua_strlen(L, -1), stdout);
    lua_pop(L, 1);
  }
  std::fputs("\n", stdout);
  return 0;
}

int b_type(lua_State *L) {
  check_any(L, 1, "type");
  lua_pushstring(L, lua_typename(L, lua_type(L, 1)));
  return 1;
}

int b_tonumber(lua_State *L) {
  check_any(L, 1, "tonumber");
  if (lua_isnumber(L, 1)) lua_pushnumber(L, lua_tonumber(L, 1));
  else lua_pushnil(L);
  return 1;
}

int b_error(lua_State *L) {
  if (lua_isnull(L, 1)) lua_error(L, nullptr);
  lua_error(L, check_lstr(L, 1, "error", nullptr));
  return 0;
}

int b_next(lua_State *L) {
  check_type(L, 1, LUA_TTABLE, "next");
  lua_settop(L, 2);
  if (lua_next(L, 1)) return 2;
  lua_pushnil(L);
  return 1;
}

int b_getn(lua_State *L) {
  check_type(L, 1, LUA_TTABLE, "getn");
  lua_pushnumber(L, lua_getn(L, 1));
  return 1;
}

int b_rawget(lua_State *L) {
  check_type(L, 1, LUA_TTABLE, "rawget");
  check_any(L, 2, "rawget");
  lua_settop(L, 2);
  lua_rawget(L, 1);
  return 1;
}

int b_rawset(lua_State *L) {
  check_type(L, 1, LUA_TTABLE, "rawset");
  check_any(L, 2, "rawset");
  check_any(L, 3, "rawset");
  lua_settop(L, 3);
  lua_rawset(L, 1);
  return 1;
}

int b_globals(lua_State *L) {
  lua_getglobals(L);
  if (!lua_isnull(L, 1)) {
    check_type(L, 1, LUA_TTABLE, "globals");
    lua_pushvalue(L, 1);
    lua_setglobals(L);
  }
  return 1;
}

int b_getglobal(lua_State *L) {
  lua_getglobal(L, check_lstr(L, 1, "getglobal", nullptr));
  return 1;
}

int b_setglobal(lua_State *L) {
  const char *name = check_lstr(L, 1, "setglobal", nullptr);
  check_any(L, 2, "setglobal");
  lua_settop(L, 2);
  lua_setglobal(L, name);
  return 0;
}

int b_newtag(lua_State *L) {
  lua_pushnumber(L, lua_newtag(L));
  return 1;
}

int b_tag(lua_State *L) {
  check_any(L, 1, "tag");
  lua_pushnumber(L, lua_tag(L, 1));
  return 1;
}

int b_settag(lua_State *L) {
  check_type(L, 1, LUA_TTABLE, "settag");
  int tag = static_cast<int>(check_number(L, 2, "settag"));
  lua_pushvalue(L, 1);
  lua_settag(L, tag);
  return 1;
}

int b_settagmethod(lua_State *L) {
  int tag = static_cast<int>(check_number(L, 1, "settagmethod"));
  const char *event = check_lstr(L, 2, "settagmethod", nullptr);
  if (!lua_isfunction(L, 3) && !lua_isnil(L, 3)) arg_error(L, 3, "settagmethod", "function or nil expected");
  if (std::strcmp(event, "gc") == 0) lua_error(L, "deprecated use: cannot set the `gc' tag method from Lua");
  lua_gettagmethod(L, tag, event);
  lua_pushvalue(L, 3);
  lua_settagmethod(L, tag, event);
  return 1;
}

int b_gettagmethod(lua_State *L) {
  int tag = static_cast<int>(check_number(L, 1, "gettagmethod"));
  const char *event = check_lstr(L, 2, "gettagmethod", nullptr);
  if (std::strcmp(event, "gc") == 0) lua_error(L, "deprecated use: cannot get the `gc' tag method from Lua");
  lua_gettagmethod(L, tag, event);
  return 1;
}

int b_copytagmethods(lua_State *L) {
  int to = static_cast<int>(check_number(L, 1, "copytagmethods"));
  int from = static_cast<int>(check_number(L, 2, "copytagmethods"));
  lua_pushnumber(L, lua_copytagmethods(L, to, from));
  return 1;
}

int b_collectgarbage(lua_State *L) {
  lua_setgcthreshold(L, opt_int(L, 1, 0, "collectgarbage"));
  return 0;
}

int b_gcinfo(lua_State *L) {
  lua_pushnumber(L, lua_getgccount(L));
  lua_pushnumber(L, lua_getgcthreshold(L));
  return 2;
}

// Position rules of the string library: negative counts from the end.
long str_pos(long pos, size_t len) { return pos >= 0 ? pos : static_cast<long>(len) + pos + 1; }

int b_strlen(lua_State *L) {
  size_t len;
  check_lstr(L, 1, "strlen", &len);
  lua_pushnumber(L, static_cast<double>(len));
  return 1;
}

int b_strsub(lua_State *L) {
  size_t len;
  const char *s = check_lstr(L, 1, "strsub", &len);
  long i = str_pos(static_cast<long>(check_number(L, 2, "strsub")), len);
  long j = str_pos(opt_int(L, 3, -1, "strsub"), len);
  if (i < 1) i = 1;
  if (j > static_cast<long>(len)) j = static_cast<long>(len);
  if (i <= j) lua_pushlstring(L, s + i - 1, static_cast<size_t>(j - i + 1));
  else lua_pushstring(L, "");
  return 1;
}

int b_strbyte(lua_State *L) {
  size_t len;
  const char *s = check_lstr(L, 1, "strbyte", &len);
  long i = str_pos(opt_int(L, 2, 1, "strbyte"), len);
  if (i < 1 || i > static_cast<long>(len)) arg_error(L, 2, "strbyte", "out of range");
  lua_pushnumber(L, static_cast<unsigned char>(s[i - 1]));
  return 1;
}

// Builds the result by doubling with lua_concat, so no C buffer is lost if
// the engine raises an error on the way.
int b_strrep(lua_State *L) {
  size_t len;
  check_lstr(L, 1, "strrep", &len);
  long n = static_cast<long>(check_number(L, 2, "strrep"));
  lua_pushstring(L, "");  // result
  lua_pushvalue(L, 1);    // piece = s * 2^k
  while (n > 0) {
    if (n & 1) {
      lua_pushvalue(L, -2);
      lua_pushvalue(L, -2);
      lua_concat(L, 2);
      lua_remove(L, -3);
      lua_insert(L, -2);
    }
    n >>= 1;
    if (n > 0) {
      lua_pushvalue(L, -1);
      lua_concat(L, 2);
    }
  }
  lua_pop(L, 1);
  return 1;
}

// -------------------------------------------------------- runner helpers

int t_capture(lua_State *L) {
  if (lua_isstring(L, 1)) {
    g_errmsg.assign(lua_tostring(L, 1), lua_strlen(L, 1));
    g_has_errmsg = true;
  }
  return 0;
}

// Replaces the raw global _ERRORMESSAGE by t_capture.  Inserts two slots at
// index 1 and 2 (the globals table and the old handler) for restore_handler.
void install_capture(lua_State *L) {
  lua_getglobals(L);
  lua_insert(L, 1);
  lua_pushstring(L, LUA_ERRORMESSAGE);
  lua_rawget(L, 1);
  lua_insert(L, 2);
  lua_pushstring(L, LUA_ERRORMESSAGE);
  lua_pushcfunction(L, t_capture);
  lua_rawset(L, 1);
  g_has_errmsg = false;
}

void restore_handler(lua_State *L) {
  lua_pushstring(L, LUA_ERRORMESSAGE);
  lua_pushvalue(L, 2);
  lua_rawset(L, 1);
}

// Common end of the protected helpers: results are in slots 3..top.
// Returns status followed by the results, or status and the message.
int finish_protected(lua_State *L, int status) {
  restore_handler(L);
  bool has = g_has_errmsg;
  g_has_errmsg = false;
  if (status == 0) {
    lua_pushnumber(L, 0);
    lua_insert(L, 3);
    return lua_gettop(L) - 2;
  }
  lua_pushnumber(L, status);
  if (has) lua_pushlstring(L, g_errmsg.data(), g_errmsg.size());
  else lua_pushnil(L);
  return 2;
}

// T_pcall(f, ...): status 0 and f's results, or the status and the message
// given to _ERRORMESSAGE (nil if none).
int t_pcall(lua_State *L) {
  int nargs = lua_gettop(L) - 1;
  if (nargs < 0) arg_error(L, 1, "T_pcall", "value expected");
  install_capture(L);
  return finish_protected(L, lua_call(L, nargs, LUA_MULTRET));
}

// T_dostring(src [, name]): lua_dobuffer under the capturing handler; the
// chunk name defaults to the source text.
int t_dostring(lua_State *L) {
  size_t len;
  const char *src = check_lstr(L, 1, "T_dostring", &len);
  const char *name = lua_isnull(L, 2) ? src : check_lstr(L, 2, "T_dostring", nullptr);
  lua_settop(L, 2);
  install_capture(L);  // src and name stay referenced in slots 3 and 4
  int status = lua_dobuffer(L, src, len, name);
  // Move the results down over src and name.
  lua_remove(L, 3);
  lua_remove(L, 3);
  return finish_protected(L, status);
}

// T_dofile(path): lua_dofile under the capturing handler.
int t_dofile(lua_State *L) {
  const char *path = check_lstr(L, 1, "T_dofile", nullptr);
  lua_settop(L, 1);
  install_capture(L);
  int status = lua_dofile(L, path);
  lua_remove(L, 3);
  return finish_protected(L, status);
}

// T_rawcall(f, ...): unprotected call from C; returns all results.
int t_rawcall(lua_State *L) {
  int nargs = lua_gettop(L) - 1;
  if (nargs < 0) arg_error(L, 1, "T_rawcall", "value expected");
  lua_rawcall(L, nargs, LUA_MULTRET);
  return lua_gettop(L);
}

// T_depth(): number of active functions below T_depth itself.
int t_depth(lua_State *L) {
  lua_Debug ar;
  int n = 0;
  while (lua_getstack(L, n + 1, &ar)) ++n;
  lua_pushnumber(L, n);
  return 1;
}

int t_stackspace(lua_State *L) {
  lua_pushnumber(L, lua_stackspace(L));
  return 1;
}

// T_argc(...): how many arguments a C function received.
int t_argc(lua_State *L) {
  lua_pushnumber(L, lua_gettop(L));
  return 1;
}

// T_many(n): returns the numbers 1..n.
int t_many(lua_State *L) {
  int n = static_cast<int>(check_number(L, 1, "T_many"));
  lua_settop(L, 0);
  if (n > lua_stackspace(L)) lua_error(L, "T_many: not enough stack space");
  for (int i = 1; i <= n; ++i) lua_pushnumber(L, i);
  return n;
}

// T_errorpush(n, msg): leaves n values on its stack, then raises msg.
int t_errorpush(lua_State *L) {
  int n = static_cast<int>(check_number(L, 1, "T_errorpush"));
  const char *msg = check_lstr(L, 2, "T_errorpush", nullptr);
  if (n > lua_stackspace(L)) n = lua_stackspace(L);
  for (int i = 0; i < n; ++i) lua_pushnumber(L, i);
  lua_error(L, msg);
  return 0;
}

void *to_pointer(double p) { return reinterpret_cast<void *>(static_cast<std::uintptr_t>(p)); }

// T_newud(pointer, tag): lua_pushusertag with a pointer given as a number.
int t_newud(lua_State *L) {
  void *p = to_pointer(check_number(L, 1, "T_newud"));
  int tag = static_cast<int>(check_number(L, 2, "T_newud"));
  lua_pushusertag(L, p, tag);
  return 1;
}

// T_newuserdata(size): lua_newuserdata; the block is filled with zeros.
int t_newuserdata(lua_State *L) {
  size_t size = static_cast<size_t>(check_number(L, 1, "T_newuserdata"));
  void *p = lua_newuserdata(L, size);
  std::memset(p, 0, size);
  return 1;
}

// T_udptr(u): the pointer of a userdata, as a number.
int t_udptr(lua_State *L) {
  check_type(L, 1, LUA_TUSERDATA, "T_udptr");
  lua_pushnumber(L, static_cast<double>(reinterpret_cast<std::uintptr_t>(lua_touserdata(L, 1))));
  return 1;
}

// T_settag(v, tag): lua_settag on any value; returns v.
int t_settag(lua_State *L) {
  int tag = static_cast<int>(check_number(L, 2, "T_settag"));
  lua_settop(L, 1);
  lua_settag(L, tag);
  return 1;
}

// T_settagmethod(tag, event, v): lua_settagmethod with any value (gc too).
int t_settagmethod(lua_State *L) {
  int tag = static_cast<int>(check_number(L, 1, "T_settagmethod"));
  const char *event = check_lstr(L, 2, "T_settagmethod", nullptr);
  lua_settop(L, 3);
  lua_settagmethod(L, tag, event);
  return 0;
}

// T_gettagmethod(tag, event): lua_gettagmethod, gc included.
int t_gettagmethod(lua_State *L) {
  int tag = static_cast<int>(check_number(L, 1, "T_gettagmethod"));
  lua_gettagmethod(L, tag, check_lstr(L, 2, "T_gettagmethod", nullptr));
  return 1;
}

int t_log(lua_State *L) {
  size_t len;
  const char *s = check_lstr(L, 1, "T_log", &len);
  g_log.append(s, len);
  return 0;
}

void open_functions(lua_State *L);

// T_substate(src): runs src in a new state with these functions and closes
// it.  Returns what T_log collected (lua_close included), the status and the
// error message.
int t_substate(lua_State *L) {
  size_t len;
  const char *src = check_lstr(L, 1, "T_substate", &len);
  lua_State *S = lua_open(0);
  if (!S) lua_error(L, "T_substate: cannot open a state");
  open_functions(S);
  g_log.clear();
  g_has_errmsg = false;
  lua_register(S, LUA_ERRORMESSAGE, t_capture);
  int status = lua_dobuffer(S, src, len, "=substate");
  lua_close(S);
  lua_pushlstring(L, g_log.data(), g_log.size());
  lua_pushnumber(L, status);
  if (g_has_errmsg) lua_pushlstring(L, g_errmsg.data(), g_errmsg.size());
  else lua_pushnil(L);
  g_has_errmsg = false;
  return 3;
}

const struct {
  const char *name;
  lua_CFunction f;
} kFunctions[] = {
    {"assert", b_assert},
    {"print", b_print},
    {"tostring", b_tostring},
    {"type", b_type},
    {"tonumber", b_tonumber},
    {"error", b_error},
    {"next", b_next},
    {"getn", b_getn},
    {"rawget", b_rawget},
    {"rawset", b_rawset},
    {"globals", b_globals},
    {"getglobal", b_getglobal},
    {"setglobal", b_setglobal},
    {"newtag", b_newtag},
    {"tag", b_tag},
    {"settag", b_settag},
    {"settagmethod", b_settagmethod},
    {"gettagmethod", b_gettagmethod},
    {"copytagmethods", b_copytagmethods},
    {"collectgarbage", b_collectgarbage},
    {"gcinfo", b_gcinfo},
    {"strlen", b_strlen},
    {"strsub", b_strsub},
    {"strbyte", b_strbyte},
    {"strrep", b_strrep},
    {"T_pcall", t_pcall},
    {"T_dostring", t_dostring},
    {"T_dofile", t_dofile},
    {"T_rawcall", t_rawcall},
    {"T_depth", t_depth},
    {"T_stackspace", t_stackspace},
    {"T_argc", t_argc},
    {"T_many", t_many},
    {"T_errorpush", t_errorpush},
    {"T_newud", t_newud},
    {"T_newuserdata", t_newuserdata},
    {"T_udptr", t_udptr},
    {"T_settag", t_settag},
    {"T_settagmethod", t_settagmethod},
    {"T_gettagmethod", t_gettagmethod},
    {"T_log", t_log},
    {"T_substate", t_substate},
};

void open_functions(lua_State *L) {
  for (const auto &f : kFunctions) lua_register(L, f.name, f.f);
}

// "lang/<file name without directory and .lua>"
std::string summary_name(const char *path) {
  const char *base = std::strrchr(path, '/');
  std::string name = base ? base + 1 : path;
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".lua") == 0) name.resize(name.size() - 4);
  return "lang/" + name;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s [prelude.lua ...] script.lua\n", argv[0]);
    return 2;
  }
  const char *script = argv[argc - 1];
  std::string source = std::string("@") + script;
  g_script_source = source.c_str();
  std::string name = summary_name(script);

  lua_State *L = lua_open(0);
  if (!L) {
    std::fprintf(stderr, "%s: cannot open a Lua state\n", name.c_str());
    return 1;
  }
  open_functions(L);
  lua_register(L, LUA_ERRORMESSAGE, report_error);

  int status = 0;
  const char *failed_file = nullptr;
  for (int i = 1; i < argc && status == 0; ++i) {
    status = lua_dofile(L, argv[i]);
    if (status != 0) failed_file = argv[i];
    lua_settop(L, 0);
  }
  lua_close(L);  // gc methods still pending may assert

  std::printf("%s: %d passed, %d failed\n", name.c_str(), g_passed, g_failed);
  if (status != 0) {
    std::fprintf(stderr, "%s: %s stopped with status %d%s\n", name.c_str(), failed_file, status,
                 status == LUA_ERRFILE ? " (cannot open the file)" : "");
    return 1;
  }
  if (g_passed + g_failed == 0) {
    std::fprintf(stderr, "%s: no assertion ran\n", name.c_str());
    return 1;
  }
  return g_failed == 0 ? 0 : 1;
}
