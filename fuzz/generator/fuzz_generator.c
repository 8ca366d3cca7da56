/*
** Fuzz target: any bytes as a package file. The generator runs in a fresh
** state each time, writing its binding to /dev/null and its messages to a
** file; an internal error other than a code block that does not compile
** (whose syntax message comes first) is a fault of the generator.
*/

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "lua.h"
#include "lualib.h"

int gribo_gribolua_open (lua_State* gribo_S);

static char input[64];
static char messages[64];

static void setflag (lua_State* L, const char* key, const char* value)
{
 lua_pushstring(L, key);
 lua_pushstring(L, value);
 lua_settable(L, -3);
}

static int read_messages (char* buf, size_t size)
{
 FILE* f = fopen(messages, "rb");
 size_t n = 0;
 if (f)
 {
  n = fread(buf, 1, size - 1, f);
  fclose(f);
 }
 buf[n] = '\0';
 return (int) n;
}

int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
 static char text[1 << 16];
 FILE* f;
 lua_State* L;
 if (!input[0])
 {
  snprintf(input, sizeof(input), "/tmp/gribo-fuzz-%d.pkg", (int) getpid());
  snprintf(messages, sizeof(messages), "/tmp/gribo-fuzz-%d.err", (int) getpid());
 }
 f = fopen(input, "wb");
 if (!f)
  abort();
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
 if (lua_dostring(L, "_STDERR = openfile(gribo_fuzz_messages, 'w')") != 0)
  abort();
 gribo_gribolua_open(L);
 lua_close(L);

 read_messages(text, sizeof(text));
 if (strstr(text, "internal error") && !strstr(text, "parser error in embedded code"))
 {
  fprintf(stderr, "generator internal error:\n%s\n", text);
  abort();
 }
 return 0;
}
