/*
 * iolib.cpp -- I/O and system library, and the traceback error handler.
 */
#include <ctype.h>
#include <errno.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lauxlib.h"
#include "luaext.h"
#include "luadebug.h"
#include "lualib.h"
#include "libutil.h"

/* Shared by every function of the library, as their one upvalue. */
struct IOCtrl {
  int iotag;      /* open files */
  int closedtag;  /* closed files */
  int nameref[2]; /* locked references to the strings of io_names */
};

static const char *const io_names[] = {"_INPUT", "_OUTPUT"};
enum { IO_INPUT, IO_OUTPUT };

/* Takes the upvalue off the stack, so that indices and counts are the arguments. */
static IOCtrl *io_ctrl(lua_State *L) {
  IOCtrl *ctrl = (IOCtrl *)lua_touserdata(L, -1);
  lua_pop(L, 1);
  return ctrl;
}

static int io_isstd(FILE *f) { return f == stdin || f == stdout || f == stderr; }

/* The stream of an open handle at index, or NULL for any non-handle. */
static FILE *io_tofile(lua_State *L, IOCtrl *ctrl, int index) {
  int tag = lua_tag(L, index);
  if (tag == ctrl->closedtag) lua_error(L, "cannot access a closed file");
  if (tag != ctrl->iotag) return NULL;
  return (FILE *)lua_touserdata(L, index); /* NULL for a table with the tag */
}

static FILE *io_checkfile(lua_State *L, IOCtrl *ctrl, int arg) {
  FILE *f = io_tofile(L, ctrl, arg);
  if (!f) luaL_argerror(L, arg, "invalid file handle");
  return f;
}

static void io_pushglobal(lua_State *L, IOCtrl *ctrl, int which) {
  lua_getglobals(L);
  lua_getref(L, ctrl->nameref[which]);
  lua_rawget(L, -2);
  lua_remove(L, -2);
}

static void io_setglobal(lua_State *L, IOCtrl *ctrl, int which) {
  lua_getglobals(L);
  lua_getref(L, ctrl->nameref[which]);
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_pop(L, 2);
}

/* The current input or output stream (raw global _INPUT/_OUTPUT), read
   as io_tofile reads an argument. */
static FILE *io_current(lua_State *L, IOCtrl *ctrl, int which) {
  void *u;
  int tag = lua_rawglobaltag(L, ctrl->nameref[which], &u);
  if (tag == ctrl->closedtag) lua_error(L, "cannot access a closed file");
  if (tag != ctrl->iotag || !u)
    luaL_verror(L, "global variable `%.10s' is not a file handle", io_names[which]);
  return (FILE *)u;
}

static int io_success(lua_State *L) {
  lua_pushuserdata(L, NULL);
  return 1;
}

static int io_failure(lua_State *L, int err) {
  lua_pushnil(L);
  lua_pushstring(L, strerror(err));
  lua_pushnumber(L, err);
  return 3;
}

static int io_result(lua_State *L, int ok) {
  if (ok) return io_success(L);
  return io_failure(L, errno);
}

static void io_pushfile(lua_State *L, IOCtrl *ctrl, FILE *f) { lua_pushusertag(L, f, ctrl->iotag); }

/* Closes the handle at index (an open, non-standard one). */
static int io_close(lua_State *L, IOCtrl *ctrl, int index, FILE *f) {
  lua_pushvalue(L, index);
  lua_settag(L, ctrl->closedtag);
  lua_pop(L, 1);
  return fclose(f) == 0;
}

static FILE *io_open(const char *name, const char *mode) {
  if (name[0] == '|') { /* pipes are not supported */
    errno = ENOSYS;
    return NULL;
  }
  return fopen(name, mode);
}

/* Opens name, makes it the current input or output and returns its handle. */
static int io_redirect(lua_State *L, IOCtrl *ctrl, int which, const char *name, const char *mode) {
  FILE *f = io_open(name, mode);
  if (!f) return io_failure(L, errno);
  io_pushfile(L, ctrl, f);
  lua_pushvalue(L, -1);
  io_setglobal(L, ctrl, which);
  return 1;
}

/* readfrom/writeto: no argument closes the current stream and restores the standard one. */
static int io_switch(lua_State *L, int which, const char *mode) {
  IOCtrl *ctrl = io_ctrl(L);
  FILE *std = which == IO_INPUT ? stdin : stdout;
  if (lua_isnull(L, 1)) {
    io_pushglobal(L, ctrl, which);
    FILE *f = io_tofile(L, ctrl, -1);
    if (f && !io_isstd(f)) io_close(L, ctrl, -1, f);
    lua_pop(L, 1);
    io_pushfile(L, ctrl, std);
    lua_pushvalue(L, -1);
    io_setglobal(L, ctrl, which);
    return 1;
  }
  if (io_tofile(L, ctrl, 1)) { /* an open handle becomes current */
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 1);
    io_setglobal(L, ctrl, which);
    return 1;
  }
  return io_redirect(L, ctrl, which, luaL_check_string(L, 1), mode);
}

static int io_readfrom(lua_State *L) { return io_switch(L, IO_INPUT, "r"); }
static int io_writeto(lua_State *L) { return io_switch(L, IO_OUTPUT, "w"); }

static int io_appendto(lua_State *L) {
  IOCtrl *ctrl = io_ctrl(L);
  return io_redirect(L, ctrl, IO_OUTPUT, luaL_check_string(L, 1), "a");
}

static int io_openfile(lua_State *L) {
  IOCtrl *ctrl = io_ctrl(L);
  const char *name = luaL_check_string(L, 1);
  const char *mode = luaL_check_string(L, 2);
  FILE *f = io_open(name, mode);
  if (!f) return io_failure(L, errno);
  io_pushfile(L, ctrl, f);
  return 1;
}

static int io_closefile(lua_State *L) {
  IOCtrl *ctrl = io_ctrl(L);
  FILE *f = io_checkfile(L, ctrl, 1);
  if (io_isstd(f)) return io_success(L);
  return io_result(L, io_close(L, ctrl, 1, f));
}

/* gc tag method of open handles */
static int io_gc(lua_State *L) {
  FILE *f = (FILE *)lua_touserdata(L, 1);
  if (f && !io_isstd(f)) fclose(f);
  return 0;
}

/* The stream of read/write: an open handle as argument 1, or the current one.
 *first is set to the first argument after it. */
static FILE *io_stream(lua_State *L, int which, int *first) {
  IOCtrl *ctrl = io_ctrl(L);
  FILE *f = io_tofile(L, ctrl, 1);
  *first = f ? 2 : 1;
  return f ? f : io_current(L, ctrl, which);
}

/* ---- read ---- */

static int read_line(lua_State *L, FILE *f) {
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  char *p = b.p, *end = &b.buffer[LUAL_BUFFERSIZE];
  int c;
  int got = 0;
  while ((c = getc_unlocked(f)) != EOF) {
    got = 1;
    if (c == '\n') break;
    if (p == end) {
      b.p = p;
      p = luaL_prepbuffer(&b);
    }
    *p++ = (char)c;
  }
  b.p = p;
  luaL_pushresult(&b);
  if (!got) lua_pop(L, 1);
  return got;
}

static int read_chars(lua_State *L, FILE *f, size_t n) {
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  size_t total = 0;
  while (n > 0) {
    char *p = luaL_prepbuffer(&b);
    size_t want = n < LUAL_BUFFERSIZE ? n : LUAL_BUFFERSIZE;
    size_t got = fread(p, 1, want, f);
    luaL_addsize(&b, got);
    total += got;
    n -= got;
    if (got < want) break;
  }
  luaL_pushresult(&b);
  return total > 0;
}

/* The rest of the file. A regular file's known remainder is read into one
   block at once; whatever follows (a growing file, a pipe) goes through the
   buffer. */
static void read_all(lua_State *L, FILE *f) {
  struct stat st;
  long pos = ftell(f);
  if (pos < 0 || fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= pos) {
    read_chars(L, f, (size_t)-1);
    return;
  }
  size_t want = (size_t)(st.st_size - pos);
  char *block = (char *)lua_newuserdata(L, want);
  size_t got = fread(block, 1, want, f);
  lua_pushlstring(L, block, got);
  lua_remove(L, -2);
  if (got == want) {
    read_chars(L, f, (size_t)-1);
    lua_concat(L, 2);
  }
}

static int read_word(lua_State *L, FILE *f) {
  int c;
  while ((c = getc_unlocked(f)) != EOF && isspace(c)) {}
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  while (c != EOF && !isspace(c)) {
    luaL_putchar(&b, c);
    c = getc_unlocked(f);
  }
  if (c != EOF) ungetc(c, f);
  luaL_pushresult(&b);
  if (lua_strlen(L, -1) > 0) return 1;
  lua_pop(L, 1);
  return 0;
}

static int read_number(lua_State *L, FILE *f) {
  double d;
  if (fscanf(f, "%lf", &d) != 1) return 0;
  lua_pushnumber(L, d);
  return 1;
}

static int io_read(lua_State *L) {
  int first;
  FILE *f = io_stream(L, IO_INPUT, &first);
  int last = lua_gettop(L);
  if (last < first) { /* no formats: one line */
    lua_pushstring(L, "*l");
    last = first;
  }
  luaL_checkstack(L, last - first + 1, "too many arguments");
  int n = 0;
  for (int arg = first; arg <= last; arg++) {
    int ok;
    if (lua_type(L, arg) == LUA_TNUMBER) {
      double d = lua_tonumber(L, arg);
      if (!(d > 0)) { /* NaN counts as no character */
        lua_pushlstring(L, "", 0);
        ok = 1;
      } else {
        ok = read_chars(L, f, d >= 1e18 ? (size_t)-1 : (size_t)d);
        if (!ok) lua_pop(L, 1);
      }
    } else {
      const char *fmt = luaL_check_string(L, arg);
      if (fmt[0] != '*') lua_error(L, "read patterns are deprecated");
      switch (fmt[1]) {
        case 'l': ok = read_line(L, f); break;
        case 'a':
          read_all(L, f);
          ok = 1;
          break;
        case 'w': ok = read_word(L, f); break;
        case 'n': ok = read_number(L, f); break;
        default: luaL_argerror(L, arg, "invalid format"); ok = 0;
      }
    }
    if (!ok) break;
    n++;
  }
  return n;
}

/* ---- write, seek, flush ---- */

/* The library runs on one thread at a time: no stream lock per piece. */
static size_t io_put(const char *s, size_t l, FILE *f) {
#ifdef __GLIBC__
  return fwrite_unlocked(s, 1, l, f);
#else
  return fwrite(s, 1, l, f);
#endif
}

/* The pieces of one write, gathered so that the stream gets them at once; a
   piece longer than the room, or a last one with none before it, goes to the
   stream on its own. ok and err: the first failure. */
struct WriteBuf {
  FILE *f;
  size_t n;
  int ok, err;
  char text[512];
};

static void wb_put_direct(WriteBuf *b, const char *s, size_t l) {
  if (io_put(s, l, b->f) != l && b->ok) {
    b->ok = 0;
    b->err = errno;
  }
}

static void wb_flush(WriteBuf *b) {
  if (b->n > 0) wb_put_direct(b, b->text, b->n);
  b->n = 0;
}

static void wb_put(WriteBuf *b, const char *s, size_t l, int last) {
  if (last && b->n == 0) { /* alone: no copy */
    wb_put_direct(b, s, l);
    return;
  }
  if (l > sizeof b->text - b->n) {
    wb_flush(b);
    if (l > sizeof b->text) {
      wb_put_direct(b, s, l);
      return;
    }
  }
  memcpy(b->text + b->n, s, l);
  b->n += l;
}

static int io_write(lua_State *L) {
  int first;
  WriteBuf b;
  b.f = io_stream(L, IO_OUTPUT, &first);
  b.n = 0;
  b.ok = 1;
  b.err = 0;
  int n = lua_gettop(L);
  for (int arg = first; arg <= n; arg++) {
    if (lua_type(L, arg) == LUA_TNUMBER) {
      char num[32];
      int l = snprintf(num, sizeof num, "%.16g", lua_tonumber(L, arg));
      wb_put(&b, num, (size_t)l, arg == n);
    } else {
      size_t l;
      const char *s = lua_tolstr(L, arg, &l);
      if (!s) { /* the pieces before it are written, then it is refused */
        wb_flush(&b);
        luaL_check_lstr(L, arg, &l);
      }
      wb_put(&b, s, l, arg == n);
    }
  }
  wb_flush(&b);
  if (b.ok) return io_success(L);
  return io_failure(L, b.err);
}

static int io_seek(lua_State *L) {
  static const int modes[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  static const char *const modenames[] = {"set", "cur", "end", NULL};
  IOCtrl *ctrl = io_ctrl(L);
  FILE *f = io_checkfile(L, ctrl, 1);
  int op = luaL_findstring(luaL_opt_string(L, 2, "cur"), modenames);
  long offset = libU_optlong(L, 3, 0);
  luaL_arg_check(L, op != -1, 2, "invalid mode");
  if (fseek(f, offset, modes[op]) != 0) return io_failure(L, errno);
  lua_pushnumber(L, (double)ftell(f));
  return 1;
}

static int io_flush(lua_State *L) {
  IOCtrl *ctrl = io_ctrl(L);
  FILE *f = NULL;
  if (!lua_isnull(L, 1)) f = io_checkfile(L, ctrl, 1);
  return io_result(L, fflush(f) == 0);
}

/* ---- system ---- */

static int io_remove(lua_State *L) { return io_result(L, remove(luaL_check_string(L, 1)) == 0); }

static int io_rename(lua_State *L) {
  const char *from = luaL_check_string(L, 1);
  return io_result(L, rename(from, luaL_check_string(L, 2)) == 0);
}

/* A fresh name in the temporary directory. The file is created (empty), so
   that no other process can take the name between this call and its use. */
static int io_tmpname(lua_State *L) {
  char name[] = "/tmp/lua_XXXXXX";
  int fd = mkstemp(name);
  if (fd == -1) return io_failure(L, errno);
  close(fd);
  lua_pushstring(L, name);
  return 1;
}

static int io_getenv(lua_State *L) {
  lua_pushstring(L, getenv(luaL_check_string(L, 1))); /* NULL pushes nil */
  return 1;
}

static int io_execute(lua_State *L) {
  lua_pushnumber(L, system(luaL_check_string(L, 1)));
  return 1;
}

static int io_exit(lua_State *L) {
  exit(libU_optint(L, 1, EXIT_SUCCESS));
  return 0;
}

static int io_clock(lua_State *L) {
  lua_pushnumber(L, (double)clock() / (double)CLOCKS_PER_SEC);
  return 1;
}

static int io_date(lua_State *L) {
  const char *fmt = luaL_opt_string(L, 1, "%c");
  time_t now = time(NULL);
  struct tm tm;
  char buff[256];
  size_t n = 0;
  if (localtime_r(&now, &tm)) n = strftime(buff, sizeof(buff), fmt, &tm);
  if (n == 0) lua_error(L, "invalid `date' format");
  lua_pushlstring(L, buff, n);
  return 1;
}

static int io_setlocale(lua_State *L) {
  static const int cats[] = {LC_ALL, LC_COLLATE, LC_CTYPE, LC_MONETARY, LC_NUMERIC, LC_TIME};
  static const char *const catnames[] = {"all", "collate", "ctype", "monetary", "numeric", "time", NULL};
  int op = luaL_findstring(luaL_opt_string(L, 2, "all"), catnames);
  luaL_arg_check(L, op != -1, 2, "invalid option");
  lua_pushstring(L, setlocale(cats[op], luaL_check_string(L, 1)));
  return 1;
}

static int io_debug(lua_State *L) {
  for (;;) {
    char line[250];
    fputs("lua_debug> ", stderr);
    if (fgets(line, sizeof(line), stdin) == NULL || strcmp(line, "cont\n") == 0 || strcmp(line, "cont") == 0)
      return 0;
    int top = lua_gettop(L);
    lua_dostring(L, line);
    lua_settop(L, top);
  }
}

/* ---- the traceback error handler ---- */

#define TRACE_HEAD 11 /* levels listed before an elision */
#define TRACE_TAIL 10 /* levels listed after it */

static void trace_level(lua_State *L, luaL_Buffer *b, int level, lua_Debug *ar) {
  char line[200];
  lua_getinfo(L, "Snl", ar);
  snprintf(line, sizeof(line), "%4d:  ", level);
  luaL_addstring(b, line);
  const char *namewhat = ar->namewhat ? ar->namewhat : "";
  int named = 1;
  if (ar->name && (strcmp(namewhat, "global") == 0 || strcmp(namewhat, "local") == 0))
    snprintf(line, sizeof(line), "function `%.50s'", ar->name);
  else if (ar->name && strcmp(namewhat, "field") == 0)
    snprintf(line, sizeof(line), "method `%.50s'", ar->name);
  else if (ar->name && strcmp(namewhat, "tag-method") == 0)
    snprintf(line, sizeof(line), "`%.50s' tag method", ar->name);
  else {
    named = 0;
    const char *what = ar->what ? ar->what : "";
    if (strcmp(what, "main") == 0) snprintf(line, sizeof(line), "main of %.70s", ar->short_src);
    else if (strcmp(what, "C") == 0) snprintf(line, sizeof(line), "%.70s", ar->short_src);
    else snprintf(line, sizeof(line), "function <%d:%.70s>", ar->linedefined, ar->short_src);
  }
  luaL_addstring(b, line);
  if (ar->currentline > 0) {
    snprintf(line, sizeof(line), " at line %d", ar->currentline);
    luaL_addstring(b, line);
  }
  if (named) {
    snprintf(line, sizeof(line), " [%.70s]", ar->short_src);
    luaL_addstring(b, line);
  }
  luaL_addstring(b, "\n");
}

static int io_errormessage(lua_State *L) {
  const char *msg = luaL_check_string(L, 1);
  lua_Debug ar;
  int levels = 0;
  while (lua_getstack(L, levels + 1, &ar)) levels++;
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  luaL_addstring(&b, "error: ");
  luaL_addstring(&b, msg);
  luaL_addstring(&b, "\n");
  if (levels > 0) luaL_addstring(&b, "stack traceback:\n");
  int elide = levels > TRACE_HEAD + TRACE_TAIL + 1;
  for (int level = 1; level <= levels; level++) {
    if (elide && level == TRACE_HEAD + 1) {
      luaL_addstring(&b, "       ...\n");
      level = levels - TRACE_TAIL;
      continue;
    }
    if (lua_getstack(L, level, &ar)) trace_level(L, &b, level, &ar);
  }
  luaL_pushresult(&b);
  lua_getglobal(L, LUA_ALERT);
  if (lua_isfunction(L, -1)) {
    lua_insert(L, -2);
    lua_rawcall(L, 1, 0);
  }
  return 0;
}

/* ---- registration ---- */

static const struct luaL_reg io_funcs[] = {
    {"readfrom", io_readfrom}, {"writeto", io_writeto},     {"appendto", io_appendto},
    {"openfile", io_openfile}, {"closefile", io_closefile}, {"read", io_read},
    {"write", io_write},       {"seek", io_seek},           {"flush", io_flush},
};

static const struct luaL_reg sys_funcs[] = {
    {"remove", io_remove},
    {"rename", io_rename},
    {"tmpname", io_tmpname},
    {"getenv", io_getenv},
    {"execute", io_execute},
    {"exit", io_exit},
    {"clock", io_clock},
    {"date", io_date},
    {"setlocale", io_setlocale},
    {"debug", io_debug},
    {LUA_ERRORMESSAGE, io_errormessage},
};

static void io_setstd(lua_State *L, IOCtrl *ctrl, FILE *f, const char *name) {
  io_pushfile(L, ctrl, f);
  lua_setglobal(L, name);
}

LUALIB_API void lua_iolibopen(lua_State *L) {
  IOCtrl *ctrl = (IOCtrl *)lua_newuserdata(L, sizeof(IOCtrl));
  int ctrlindex = lua_gettop(L);
  ctrl->iotag = lua_newtag(L);
  ctrl->closedtag = lua_newtag(L);
  for (int i = 0; i < 2; i++) {
    lua_pushstring(L, io_names[i]);
    ctrl->nameref[i] = lua_ref(L, 1);
  }
  for (const luaL_reg &r : io_funcs) {
    lua_pushvalue(L, ctrlindex);
    lua_pushcclosure(L, r.func, 1);
    lua_setglobal(L, r.name);
  }
  luaL_openl(L, sys_funcs);
  io_setstd(L, ctrl, stdin, "_STDIN");
  io_setstd(L, ctrl, stdout, "_STDOUT");
  io_setstd(L, ctrl, stderr, "_STDERR");
  io_pushfile(L, ctrl, stdin);
  io_setglobal(L, ctrl, IO_INPUT);
  io_pushfile(L, ctrl, stdout);
  io_setglobal(L, ctrl, IO_OUTPUT);
  lua_pushcfunction(L, io_gc);
  lua_settagmethod(L, ctrl->iotag, "gc");
  lua_pop(L, 1); /* the control block lives on in the closures */
}
