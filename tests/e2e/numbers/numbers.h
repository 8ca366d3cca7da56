/* Standard number types in bound functions and variables. */
#ifndef NUMBERS_H
#define NUMBERS_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <sys/types.h>

/* The values are set by hand and leave a gap, so code that passes shades as numbers must use 1 and
   8. */
enum shade { LIGHT = 1, DARK = 8 };
/* Numbered by default: SMALL is 0 and LARGE is 1. */
typedef enum { SMALL, LARGE } size_class;

#ifdef __cplusplus
extern "C" {
#endif

/* s must end in a zero byte, since its whole length is measured before n caps it. */
size_t length_upto(const char *s, size_t n);
int8_t add8(int8_t a, int8_t b);
uint8_t add_u8(uint8_t a, uint8_t b);
int16_t neg16(int16_t a);
uint16_t twice_u16(uint16_t a);
int32_t neg32(int32_t a);
uint32_t half_u32(uint32_t a);
int64_t neg64(int64_t a);
uint64_t twice_u64(uint64_t a);
ssize_t minus(ssize_t a);
ptrdiff_t distance(const char *s, const char *t);
intptr_t add_ip(intptr_t a, intptr_t b);
uintptr_t add_uip(uintptr_t a, uintptr_t b);
unsigned add_unsigned(unsigned a, unsigned b);
signed add_signed(signed a, signed b);
/* Both results go through the pointers: 12345 gives high 12 and low 345. */
void split_size(size_t n, size_t *high, size_t *low);
enum shade darker(enum shade s);
size_class classify(size_t n);

extern size_t limit;
extern uint32_t mask;

#ifdef __cplusplus
}
#endif

#endif
