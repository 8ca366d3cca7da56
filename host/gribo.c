/*
** gribo: command-line entry point.
** Turns the command line into the global table `flags` and runs the
** embedded generator. The exit status is 0 when the generator's run
** succeeded (or did not start: -v, -h, no arguments), else 1.
*/

#include <stdio.h>
#include <stdlib.h>

#include "lua.h"
#include "lualib.h"

#include "files.h"

#define GRIBO_VERSION "gribo 4.0a"

int gribo_gribolua_open(lua_State *gribo_S);

/* The state stays open until the process ends; keeping it here keeps it
   reachable for leak checkers. */
static lua_State *volatile gribo_state;

static void help(void) {
  fputs(
      "\n"
      "usage: gribo [options] input_file\n"
      "\n"
      "Command line options are:\n"
      "  -v       : print version information.\n"
      "  -o  file : set output file; default is stdout.\n"
      "  -H  file : create include file.\n"
      "  -n  name : set package name; default is input file root name.\n"
      "  -p       : parse only.\n"
      "  -P       : parse and print structure information (for debug).\n"
      "  -h       : print this message.\n"
      "Should the input file be omitted, stdin is assumed;\n"
      "in that case, the package name must be explicitly set.\n"
      "\n",
      stderr);
}

static void version(void) { fprintf(stderr, "%s (written by Orvando)\n", GRIBO_VERSION); }

/* Stores t[key] = value for the table at stack index t; a null value removes the key. */
static void setfield(lua_State *L, int t, const char *key, const char *value) {
  lua_pushstring(L, key);
  if (value) lua_pushstring(L, value);
  else lua_pushnil(L);
  lua_settable(L, t);
}

static void error(const char *o) {
  fprintf(stderr, "gribo: unknown option '%s'\n", o);
  help();
  exit(1);
}

int main(int argc, char *argv[]) {
  /* stack room for the deepest nesting of modules, classes and namespaces
     that the parse takes, with their walks */
  lua_State *L = lua_open(2048);
  gribo_state = L;
  lua_baselibopen(L);
  lua_iolibopen(L);
  lua_strlibopen(L);
  lua_pushstring(L, GRIBO_VERSION);
  lua_setglobal(L, "GRIBO_VERSION");

  if (argc == 1) {
    help();
    return 0;
  }

  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_setglobal(L, "flags");
  {
    int t = lua_gettop(L);
    int i;
    for (i = 1; i < argc; i++) {
      if (argv[i][0] != '-') {
        setfield(L, t, "f", argv[i]);
        break;
      }
      switch (argv[i][1]) {
        case 'v': version(); return 0;
        case 'h': help(); return 0;
        case 'p': setfield(L, t, "p", ""); break;
        case 'P': setfield(L, t, "P", ""); break;
        /* argv[argc] is NULL, which setfield stores as an absent key */
        case 'o': setfield(L, t, "o", argv[++i]); break;
        case 'n': setfield(L, t, "n", argv[++i]); break;
        case 'H': setfield(L, t, "H", argv[++i]); break;
        default: error(argv[i]); break;
      }
    }
  }
  lua_pop(L, 1);
  gribo_files_open(L);
  gribo_files_signals();
  gribo_gribolua_open(L);
  return gribo_files_close();
}
