/*
 * lua.cpp -- the `lua' program: the stand-alone interpreter alone.
 */
#include "lualib.h"

int main(int argc, char *argv[]) { return lua_standalone(argc, argv, nullptr); }
