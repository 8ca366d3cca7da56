// Drives strfind, gsub and format with arbitrary subjects, patterns and formats.
// Input: one selector byte, then subject, pattern (or format) and replacement
// separated by 0xFF bytes.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"

static lua_State *L;

// Inputs longer than these, or with many quantifiers, only measure the
// backtracking matcher's exponential worst case.
static const size_t kMaxSubject = 48;
static const size_t kMaxPattern = 64;
static const int kMaxQuantifiers = 3;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  L = lua_open(0);
  lua_baselibopen(L);
  lua_strlibopen(L);
  if (lua_dostring(L,
                   "function capture1(a, b) return a end "
                   "function drop() return {} end "
                   "_ERRORMESSAGE = nil") != 0) {
    fputs("strlib_fuzz: set-up chunk failed\n", stderr);
    abort();
  }
  lua_settop(L, 0);
  return 0;
}

struct Piece {
  const char *p;
  size_t len;
};

static Piece next_piece(const uint8_t *&data, size_t &size) {
  const uint8_t *sep = (const uint8_t *)memchr(data, 0xFF, size);
  size_t len = sep ? (size_t)(sep - data) : size;
  Piece piece = {(const char *)data, len};
  data += len;
  size -= len;
  if (sep) {
    data++;
    size--;
  }
  return piece;
}

static int quantifiers(Piece p) {
  int n = 0;
  for (size_t i = 0; i < p.len; i++)
    if (strchr("*+-?", p.p[i]) && p.p[i] != '\0') n++;
  return n;
}

static void push_piece(Piece p) { lua_pushlstring(L, p.p, p.len); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  uint8_t sel = data[0];
  data++;
  size--;
  Piece subject = next_piece(data, size);
  Piece pattern = next_piece(data, size);
  Piece repl = next_piece(data, size);
  if (subject.len > kMaxSubject || pattern.len > kMaxPattern) return 0;
  int nargs;
  switch (sel % 5) {
    case 0:  // strfind with an init position
    case 1:  // strfind, plain or pattern
      if (quantifiers(pattern) > kMaxQuantifiers) return 0;
      lua_getglobal(L, "strfind");
      push_piece(subject);
      push_piece(pattern);
      lua_pushnumber(L, (int)(sel >> 3) - 16);
      nargs = 3;
      if (sel % 5 == 1 && (sel & 0x80)) {
        lua_pushnil(L);
        nargs = 4;
      }
      break;
    case 2:  // gsub with a string replacement and a limit
      if (quantifiers(pattern) > kMaxQuantifiers) return 0;
      lua_getglobal(L, "gsub");
      push_piece(subject);
      push_piece(pattern);
      push_piece(repl);
      lua_pushnumber(L, sel >> 4);
      nargs = 4;
      break;
    case 3:  // gsub with a function replacement
      if (quantifiers(pattern) > kMaxQuantifiers) return 0;
      lua_getglobal(L, "gsub");
      push_piece(subject);
      push_piece(pattern);
      lua_getglobal(L, (sel & 0x10) ? "capture1" : "drop");
      nargs = 3;
      break;
    default: {  // format with assorted arguments
      static const double numbers[] = {0, -1, 3.5, 1e308, -1e308, 2147483648.0, 4294967301.0, 1e-300};
      lua_getglobal(L, "format");
      push_piece(pattern);
      nargs = 1;
      for (size_t i = 0; i < repl.len && i < 8; i++) {
        uint8_t b = (uint8_t)repl.p[i];
        if (b & 1) push_piece(subject);
        else lua_pushnumber(L, numbers[(b >> 1) % 8]);
        nargs++;
      }
      break;
    }
  }
  lua_call(L, nargs, 0);
  lua_settop(L, 0);
  return 0;
}
