/*
** Open function of the generator for the build step that embeds it: runs
** the scripts from their files (GRIBO_SCRIPT_FILES, separated by ';') as
** one chunk; the build fails when the chunk fails (the host then exits
** with status 1 and removes its temporary files).
*/

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "gribo.h"
#include "../host/files.h"

int gribo_gribolua_open(lua_State *gribo_S);

static char *append_file(char *buf, size_t *size, const char *name) {
  FILE *f = fopen(name, "rb");
  char chunk[8192];
  size_t n;
  if (!f) {
    perror(name);
    exit(1);
  }
  while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) {
    buf = (char *)realloc(buf, *size + n);
    if (!buf) {
      fputs("gribo_boot: out of memory\n", stderr);
      exit(1);
    }
    memcpy(buf + *size, chunk, n);
    *size += n;
  }
  fclose(f);
  return buf;
}

int gribo_gribolua_open(lua_State *gribo_S) {
  const char *list = GRIBO_SCRIPT_FILES;
  char *buf = NULL;
  size_t size = 0;
  int status;
  while (*list) {
    char name[4096];
    size_t len = strcspn(list, ";");
    if (len >= sizeof(name)) {
      fputs("gribo_boot: script path too long\n", stderr);
      exit(1);
    }
    memcpy(name, list, len);
    name[len] = '\0';
    buf = append_file(buf, &size, name);
    list += len;
    if (*list == ';') list++;
  }
  gribo_open(gribo_S);
  status = lua_dobuffer(gribo_S, buf, size, "gribo: embedded Lua code");
  free(buf);
  if (status != 0 && status != LUA_ERRRUN) {
    fprintf(stderr, "gribo_boot: the generator scripts stopped with status %d\n", status);
    gribo_files_failed();
  }
  return 1;
}
