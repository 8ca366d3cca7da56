/*
 * standalone.cpp -- the stand-alone interpreter, as a function: the `lua'
 * program calls it alone, an interpreter with bindings calls it with the
 * function that opens them. Interactive input has line editing and history
 * when the build found a line-editing library (LUA_LINE_EDITING).
 */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "lua.h"
#include "luadebug.h"
#include "lualib.h"

#if defined(LUA_EDITLINE)
#include <editline/readline.h>
#elif defined(LUA_READLINE)
#include <readline/readline.h>
#include <readline/history.h>
#endif

/* The state lives in a global: the SIGINT handler needs it, and it stays
   reachable when the process ends without lua_close. */
static lua_State *globalL = NULL;

static void interrupt_hook(lua_State *L, lua_Debug *) {
  lua_setcallhook(L, NULL);
  lua_setlinehook(L, NULL);
  lua_error(L, "interrupted!");
}

static void on_sigint(int) {
  signal(SIGINT, SIG_DFL); /* a second interrupt kills the process */
  lua_setcallhook(globalL, interrupt_hook);
  lua_setlinehook(globalL, interrupt_hook);
}

typedef int (*Runner)(lua_State *L, const char *arg);

/* Runs one chunk with SIGINT armed, drops its results and reports the
   statuses that the error handler cannot report itself. */
static int run_chunk(Runner run, const char *arg) {
  int top = lua_gettop(globalL);
  void (*old)(int) = signal(SIGINT, on_sigint);
  int status = run(globalL, arg);
  signal(SIGINT, old);
  lua_settop(globalL, top);
  if (status == LUA_ERRMEM) fputs("lua: memory allocation error\n", stderr);
  else if (status == LUA_ERRERR) fputs("lua: error in error message\n", stderr);
  return status;
}

static int run_file(const char *name) {
  int status = run_chunk(lua_dofile, name);
  if (status == LUA_ERRFILE) {
    fputs("lua: cannot execute file ", stderr);
    perror(name);
  }
  return status;
}

static void print_version(void) {
  printf("%.80s  %.80s\n", LUA_VERSION, LUA_COPYRIGHT);
  fflush(stdout);
}

static void print_usage(void) {
  fputs(
      "usage: lua [options].  Available options are:\n"
      "  -        execute stdin as a file\n"
      "  -c       close Lua when exiting\n"
      "  -e stat  execute string `stat'\n"
      "  -f name  execute file `name' with remaining arguments in table `arg'\n"
      "  -i       enter interactive mode with prompt\n"
      "  -q       enter interactive mode without prompt\n"
      "  -sNUM    set stack size to NUM (must be the first option)\n"
      "  -v       print version information\n"
      "  a=b      set global `a' to string `b'\n"
      "  name     execute file `name'\n",
      stderr);
}

/* A table {[0]=argv[0], [1]=argv[1], ..., n=count} from argv[from..argc-1]. */
static void push_args(lua_State *L, char *argv[], int argc, int from) {
  lua_newtable(L);
  for (int i = from; i < argc; i++) {
    lua_pushstring(L, argv[i]);
    lua_rawseti(L, -2, i - from);
  }
  lua_pushstring(L, "n");
  lua_pushnumber(L, argc - from - 1);
  lua_rawset(L, -3);
}

static int close_at_end = 0; /* -c */
static int saved_argc;
static char **saved_argv;

static int get_args(lua_State *L) {
  push_args(L, saved_argv, saved_argc, 0);
  return 1;
}

static void set_global_assignment(const char *arg) {
  const char *eq = strchr(arg, '=');
  lua_pushstring(globalL, eq + 1);
  lua_pushlstring(globalL, arg, (size_t)(eq - arg));
  lua_insert(globalL, -2);
  lua_setglobal(globalL, lua_tostring(globalL, -2));
  lua_pop(globalL, 1);
}

/* The prompt: _PROMPT when it is a string, else "> "; empty without one. */
static const char *prompt_text(int prompt) {
  if (!prompt) return "";
  lua_getglobal(globalL, "_PROMPT");
  const char *s = lua_tostring(globalL, -1);
  lua_pop(globalL, 1); /* a string global stays alive while it is set */
  return s ? s : "> ";
}

#ifdef LUA_LINE_EDITING
/* One line from the line editor, into buffer; 0 at the end of input. */
static int edit_line(char *buffer, size_t size, int prompt) {
  char *line = readline(prompt_text(prompt));
  if (!line) return 0;
  if (line[0] != '\0') add_history(line);
  if (strlen(line) >= size) {
    fputs("lua: input line too long\n", stderr);
    line[size - 1] = '\0';
  }
  strcpy(buffer, line);
  free(line);
  return 1;
}
#endif

/* One line from standard input, into buffer; 0 at the end of input. */
static int read_line(char *buffer, size_t size, int prompt) {
#ifdef LUA_LINE_EDITING
  if (isatty(0)) return edit_line(buffer, size, prompt);
#endif
  fputs(prompt_text(prompt), stdout);
  fflush(stdout);
  size_t len = 0;
  int c = getchar();
  if (c == EOF) return 0;
  for (; c != EOF && c != '\n'; c = getchar()) {
    if (len >= size - 1) {
      fputs("lua: input line too long\n", stderr);
      while (c != EOF && c != '\n') c = getchar();
      break;
    }
    buffer[len++] = (char)c;
  }
  buffer[len] = '\0';
  return 1;
}

/* Interactive loop: each line runs as its own chunk; a line ending in a
   backslash continues on the next. */
static void interactive(int prompt) {
  char buffer[BUFSIZ];
  for (;;) {
    size_t len = 0;
    int more = 1;
    while (more) {
      if (!read_line(buffer + len, sizeof(buffer) - len, prompt && len == 0)) {
        if (len == 0) {
          printf("\n");
          fflush(stdout);
          return;
        }
        break;
      }
      len += strlen(buffer + len);
      more = len > 0 && buffer[len - 1] == '\\' && len < sizeof(buffer) - 1;
      if (more) buffer[len - 1] = '\n';
    }
    run_chunk(lua_dostring, buffer);
  }
}

static int run_stdin(lua_State *L, const char *) { return lua_dofile(L, NULL); }

static int handle_args(int argc, char *argv[], int first) {
  if (first >= argc) { /* no arguments */
    if (isatty(0)) {
      print_version();
      interactive(1);
    } else {
      run_chunk(run_stdin, NULL);
    }
    return 0;
  }
  for (int i = first; i < argc; i++) {
    const char *arg = argv[i];
    if (arg[0] != '-') {
      if (strchr(arg, '=')) {
        set_global_assignment(arg);
      } else if (run_file(arg) != 0) {
        return 1;
      }
      continue;
    }
    switch (arg[1]) {
      case '\0': run_chunk(run_stdin, NULL); break;
      case 'i': interactive(1); break;
      case 'q': interactive(0); break;
      case 'c': close_at_end = 1; break;
      case 'v': print_version(); break;
      case 'e':
        if (++i >= argc) {
          print_usage();
          return 1;
        }
        if (run_chunk(lua_dostring, argv[i]) != 0) {
          fprintf(stderr, "lua: error running argument `%.99s'\n", argv[i]);
          return 1;
        }
        break;
      case 'f':
        if (++i >= argc) {
          print_usage();
          return 1;
        }
        push_args(globalL, argv, argc, i);
        lua_setglobal(globalL, "arg");
        return run_file(argv[i]);
      case 's': fputs("lua: stack size (`-s') must be the first option\n", stderr); return 1;
      default: print_usage(); return 1;
    }
  }
  return 0;
}

int lua_standalone(int argc, char *argv[], void (*open)(lua_State *L)) {
  int stacksize = 0;
  int first = 1;
  if (argc > 1 && argv[1][0] == '-' && argv[1][1] == 's') {
    stacksize = atoi(argv[1] + 2);
    if (stacksize <= 0) {
      fprintf(stderr, "lua: invalid stack size ('%.20s')\n", argv[1] + 2);
      return EXIT_FAILURE;
    }
    first = 2;
  }
  globalL = lua_open(stacksize);
  if (!globalL) {
    fputs("lua: memory allocation error\n", stderr);
    return EXIT_FAILURE;
  }
  lua_baselibopen(globalL);
  lua_iolibopen(globalL);
  lua_strlibopen(globalL);
  lua_mathlibopen(globalL);
  lua_dblibopen(globalL);
  if (open) open(globalL);
  saved_argc = argc;
  saved_argv = argv;
  lua_register(globalL, "getargs", get_args);
  int status = handle_args(argc, argv, first);
  if (close_at_end) {
    lua_close(globalL);
    globalL = NULL;
  }
  return status;
}
