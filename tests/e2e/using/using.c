/*
 * Two global levels, a halving function, and a function that reads global_level from the C side.
 */
#include "using.h"

int global_level = 1;
int a_level = 10;

double half(double x) { return x / 2; }
int global_level_now(void) { return global_level; }
