/*
** Files of one run of the tool: reading inputs, writing outputs through
** temporary files, and the run's result.
*/
#ifndef GRIBO_HOST_FILES_H
#define GRIBO_HOST_FILES_H

#include "lua.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Registers the file functions of the generator in L and starts a run. */
void gribo_files_open(lua_State *L);

/* Makes SIGINT, SIGTERM and SIGHUP remove the temporary files before they
   end the process. */
void gribo_files_signals(void);

/* Records that the run's failure has been reported (by the caller). */
void gribo_files_failed(void);

/* Ends the run: the process exit status, 0 when the run sequence reached
   its end; otherwise the temporary files are removed (and a run abandoned
   without a message is reported as out of memory). */
int gribo_files_close(void);

#ifdef __cplusplus
}
#endif

#endif
