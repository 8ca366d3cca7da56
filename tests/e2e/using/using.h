/*
 * Declares two variables, two functions and three number macros.
 */
#ifndef USING_H
#define USING_H
extern int global_level;
extern int a_level;
double half(double x);
int global_level_now(void);
#define ONLY_A 1
#define A_SHARED 2
#define B_SHARED 3
#endif
