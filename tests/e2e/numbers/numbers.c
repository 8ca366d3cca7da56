/*
 * Small functions over the standard number types, with two globals, two enums and one function
 * that gives two results through pointers.
 */
#include "numbers.h"

size_t limit = 10;
uint32_t mask = 0xff;

size_t length_upto(const char *s, size_t n) {
  size_t l = strlen(s);
  return l < n ? l : n;
}
/* The sum is made in int and then narrowed: 100 + 100 is 200, which comes back as -56. */
int8_t add8(int8_t a, int8_t b) { return (int8_t)(a + b); }
uint8_t add_u8(uint8_t a, uint8_t b) { return (uint8_t)(a + b); }
int16_t neg16(int16_t a) { return (int16_t)-a; }
/* Wraps at 65536: 40000 doubled is 80000, which comes back as 14464. */
uint16_t twice_u16(uint16_t a) { return (uint16_t)(2 * a); }
int32_t neg32(int32_t a) { return -a; }
uint32_t half_u32(uint32_t a) { return a / 2; }
int64_t neg64(int64_t a) { return -a; }
uint64_t twice_u64(uint64_t a) { return 2 * a; }
ssize_t minus(ssize_t a) { return -a; }
/* The offset of the first t within s, or -1 when there is none: "abc" and "c" give 2. */
ptrdiff_t distance(const char *s, const char *t) { return strstr(s, t) ? strstr(s, t) - s : -1; }
intptr_t add_ip(intptr_t a, intptr_t b) { return a + b; }
uintptr_t add_uip(uintptr_t a, uintptr_t b) { return a + b; }
unsigned add_unsigned(unsigned a, unsigned b) { return a + b; }
signed add_signed(signed a, signed b) { return a + b; }

void split_size(size_t n, size_t *high, size_t *low) {
  *high = n / 1000;
  *low = n % 1000;
}

enum shade darker(enum shade s) { return s == LIGHT ? DARK : s; }
/* 100 is still SMALL; 101 is LARGE. */
size_class classify(size_t n) { return n > 100 ? LARGE : SMALL; }
