/*
** Fuzz target: any bytes as a package file. The generator runs in a fresh
** state each time, writing its binding to /dev/null and its messages to a
** file; an internal error is a fault of the generator.
*/

#define _GNU_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "lua.h"
#include "lualib.h"

#include "../../host/files.h"

int gribo_gribolua_open(lua_State *gribo_S);

static char input[64];
static char messages[64];

static void setflag(lua_State *L, const char *key, const char *value) {
  lua_pushstring(L, key);
  lua_pushstring(L, value);
  lua_settable(L, -3);
}

static int read_messages(char *buf, size_t size) {
  FILE *f = fopen(messages, "rb");
  size_t n = 0;
  if (f) {
    n = fread(buf, 1, size - 1, f);
    fclose(f);
  }
  buf[n] = '\0';
  return (int)n;
}

/* An internal error reported by the handler itself (not a line of the code
   being processed). */
static int internal_error(const char *text, int len) {
  static const char head[] = "\n** gribo internal error: ";
  static const char excerpt[] = "Code being processed:";
  const char *p = text;
  int found = 0;
  const char *end = text + len;
  while ((p = memmem(p, (size_t)(end - p), head, sizeof(head) - 1)) != NULL) {
    size_t before = (size_t)(p - text);
    if (before < sizeof(excerpt) - 1 || memcmp(p - (sizeof(excerpt) - 1), excerpt, sizeof(excerpt) - 1) != 0)
      found = 1;
    p++;
  }
  return found;
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static char text[1 << 16];
  FILE *f;
  lua_State *L;
  if (!input[0]) {
    snprintf(input, sizeof(input), "/tmp/gribo-fuzz-%d.pkg", (int)getpid());
    snprintf(messages, sizeof(messages), "/tmp/gribo-fuzz-%d.err", (int)getpid());
  }
  f = fopen(input, "wb");
  if (!f) abort();
  fwrite(data, 1, size, f);
  fclose(f);

  L = lua_open(0);
  lua_baselibopen(L);
  lua_iolibopen(L);
  lua_strlibopen(L);
  lua_pushstring(L, "gribo 4.0a");
  lua_setglobal(L, "GRIBO_VERSION");
  lua_newtable(L);
  setflag(L, "f", input);
  setflag(L, "n", "fuzz");
  setflag(L, "o", "/dev/null");
  lua_setglobal(L, "flags");
  lua_pushstring(L, messages);
  lua_setglobal(L, "gribo_fuzz_messages");
  if (lua_dostring(L, "_STDERR = openfile(gribo_fuzz_messages, 'w')") != 0) abort();
  gribo_files_open(L);
  gribo_gribolua_open(L);
  gribo_files_close();
  lua_close(L);

  if (internal_error(text, read_messages(text, sizeof(text)))) {
    fprintf(stderr, "generator internal error:\n%s\n", text);
    abort();
  }
  return 0;
}
