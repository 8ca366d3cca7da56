/* A small C library to bind. */
#ifndef COUNTER_H
#define COUNTER_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define COUNTER_LIMIT 10

int counter_next(void);         /* gribo_export */
size_t counter_total(int upto); /* gribo_export */
int counter_reset(int to);

#ifdef __cplusplus
}
#endif

#endif
