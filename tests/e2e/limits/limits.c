/*
 * Functions that hand back their argument in several number types, add up arrays or measure
 * strings, next to global variables of different types. One of them raises a Lua error through the
 * host's e2e_state, so the host must set that before the call.
 */
#include "limits.h"

#include <ctype.h>
#include <string.h>

#include "gribo.h"

/* The state of the case, set by the end-to-end host. */
extern lua_State *e2e_state;

int take_int(int v) { return v; }
signed char take_schar(signed char c) { return c; }
unsigned char take_uchar(unsigned char c) { return c; }
short take_short(short s) { return s; }
unsigned int take_uint(unsigned int u) { return u; }
long take_long(long l) { return l; }
unsigned long take_ulong(unsigned long l) { return l; }
double take_double(double d) { return d; }

int sum3(int v[3]) { return v[0] + v[1] + v[2]; }

int sumn(int n, int v[]) {
  int s = 0, i;
  for (i = 0; i < n; i++) s += v[i];
  return s;
}

double avg(double n, double v[]) {
  double s = 0;
  int i;
  /* The count is cut to an int for the loop, but the division uses n itself: 2.5 adds two elements
     and divides by 2.5. */
  for (i = 0; i < (int)n; i++) s += v[i];
  return n > 0 ? s / n : 0;
}

/* Raises a Lua error from inside the call, with its array still taken. */
double fail_after(int n, double v[]) {
  /* lua_error does not return, so the line after it is not reached. */
  lua_error(e2e_state, "callee failed");
  return n + v[0];
}

int counter = 7;
unsigned short ucount = 1;
int grid[4] = {1, 2, 3, 4};
char *name = NULL;
const unsigned int limit = 40;

int name_length(void) { return name != NULL ? (int)strlen(name) : 0; }
const char *name_seen(void) { return name; }

int total_length(const char *names[2]) { return (int)(strlen(names[0]) + strlen(names[1])); }

int count_chars(int n, const char *names[]) {
  int s = 0, i;
  for (i = 0; i < n; i++) s += (int)strlen(names[i]);
  return s;
}

/* Writes into its argument. */
int upcase(char *s) {
  int n = 0;
  /* toupper takes values in the unsigned char range, so the cast keeps a negative char from being
     passed. */
  for (; *s != '\0'; s++, n++) *s = (char)toupper((unsigned char)*s);
  return n;
}
