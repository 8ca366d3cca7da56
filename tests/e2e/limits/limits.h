/*
 * Declares functions over plain C numbers, arrays and strings, and the global variables that go
 * with them.
 */
#ifndef LIMITS_CASE_H
#define LIMITS_CASE_H
#include <stddef.h>

int take_int(int v);
signed char take_schar(signed char c);
unsigned char take_uchar(unsigned char c);
short take_short(short s);
unsigned int take_uint(unsigned int u);
long take_long(long l);
unsigned long take_ulong(unsigned long l);
double take_double(double d);
/* An array parameter is a pointer, so the caller must see to it that three elements are there. */
int sum3(int v[3]);
int sumn(int n, int v[]);
double avg(double n, double v[]);
double fail_after(int n, double v[]);

extern int counter;
extern unsigned short ucount;
extern int grid[4];
extern char *name;
extern const unsigned int limit;
int name_length(void);
const char *name_seen(void);
int total_length(const char *names[2]);
int count_chars(int n, const char *names[]);
/* Changes s in place, so s must be writable; the result is its length. */
int upcase(char *s);
#endif
