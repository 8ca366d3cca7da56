// Loading and running chunks: lua_dobuffer, lua_dostring, lua_dofile.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "calls.h"
#include "chunk.h"
#include "compiler.h"
#include "function.h"
#include "gc.h"
#include "mem.h"
#include "parser.h"
#include "strtab.h"

using namespace eng;

namespace {

// Source text is compiled under call_protected, which passes on a single pointer, so LoadArgs
// carries both the input and the state that must outlive an error. The file and string entry
// points both go through lua_dobuffer, which runs the function chunk_load leaves on the stack.
struct LoadArgs {
  const char *buf;
  size_t size;
  const char *name;
  LexState ls;
  size_t before;  // memory in use when compiling started
};

void parse(lua_State *L, void *ud) {
  LoadArgs *a = static_cast<LoadArgs *>(ud);
  // Collects once use reaches about 80% of the threshold; dividing both sides avoids overflow.
  // With a threshold of 1000, 800 in use gives 100 >= 100.
  if (L->nblocks / 8 >= L->gcthreshold / 10) gc_collect(L);
  a->before = L->nblocks;
  if (a->size > 0 && a->buf[0] == '\033') {
    char msg[300];
    snprintf(msg, sizeof msg, "cannot load pre-compiled chunk `%.200s' (pre-compiled code is not supported)",
             a->name);
    call_error(L, msg, LUA_ERRSYNTAX);
  }
  TString *source = str_newz(L, a->name);
  lex_start(L, &a->ls, a->buf, a->size, source);
  Proto *p = parse_chunk(&a->ls);
  Value v;
  set_closure(&v, fn_newLua(L, p));
  call_push(L, &v);
}

}  // namespace

int eng::chunk_load(lua_State *L, const char *buf, size_t size, const char *name) {
  Arena arena;
  arena.L = L;
  Arena *oldarena = L->arena;
  L->arena = &arena;
  LoadArgs a{buf, size, name, {}, L->nblocks};
  // Null marks the buffer as not yet allocated, for an error raised before the lexer starts.
  a.ls.buff = nullptr;
  a.ls.buffsize = 0;
  int status = call_protected(L, parse, &a, L->top);
  // Freed here because an error unwinds past the rest of parse.
  if (a.ls.buff) mem_free(L, a.ls.buff, a.ls.buffsize);
  arena_release(&arena);
  L->arena = oldarena;
  if (status == 0 && L->nblocks > a.before) {
    size_t grow = L->nblocks - a.before;
    // Raises the threshold by what compiling added, capped at the largest size_t: growth of 300
    // turns 2000 into 2300.
    L->gcthreshold = L->gcthreshold > ~size_t(0) - grow ? ~size_t(0) : L->gcthreshold + grow;
  }
  return status;
}

LUA_API int lua_dobuffer(lua_State *L, const char *buff, size_t size, const char *name) {
  if (name == nullptr) name = "?";
  if (buff == nullptr) size = 0;
  int status = chunk_load(L, buff ? buff : "", size, name);
  if (status == 0) status = lua_call(L, 0, LUA_MULTRET);
  return status;
}

LUA_API int lua_dostring(lua_State *L, const char *str) {
  if (str == nullptr) str = "";
  return lua_dobuffer(L, str, strlen(str), str);
}

LUA_API int lua_dofile(lua_State *L, const char *filename) {
  FILE *f = filename ? fopen(filename, "r") : stdin;
  if (f == nullptr) return LUA_ERRFILE;
  size_t cap = 8192, len = 0;
  char *buf = static_cast<char *>(malloc(cap));
  int status = 0;
  while (buf) {
    len += fread(buf + len, 1, cap - len, f);
    // A short read means end of file or an error. A file of exactly 8192 bytes doubles the buffer,
    // then reads 0 and stops.
    if (len < cap) break;
    char *nb = static_cast<char *>(realloc(buf, cap * 2));
    if (!nb) {
      // A failed realloc leaves the old block allocated.
      free(buf);
      buf = nullptr;
      break;
    }
    buf = nb;
    cap *= 2;
  }
  if (!buf) status = LUA_ERRMEM;
  else if (ferror(f)) status = LUA_ERRFILE;
  // Kept because the cleanup calls below may change errno.
  int saved = errno;
  if (filename) fclose(f);
  else clearerr(stdin);
  if (status == 0) {
    const char *shown = filename ? filename : "(stdin)";
    size_t nl = strlen(shown);
    char *name = static_cast<char *>(malloc(nl + 2));
    if (!name) {
      status = LUA_ERRMEM;
    } else {
      name[0] = '@';
      // Copies the terminator too, hence nl + 2 bytes with the '@'.
      memcpy(name + 1, shown, nl + 1);
      status = lua_dobuffer(L, buf, len, name);
      free(name);
    }
  }
  free(buf);
  if (status == LUA_ERRFILE) errno = saved;
  return status;
}
