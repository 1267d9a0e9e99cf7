// Environment read of the foundation.
#ifndef VEXFOUNDATION_VEXSYSENV_H
#define VEXFOUNDATION_VEXSYSENV_H

#include "VexFoundationExport.h"

extern "C" {
// The value of environment variable `name` as a NUL-terminated string, or null when it is
// not set (or name is null). The string belongs to the environment: copy what you keep.
VEXFND_API const char* VexGetEnv(const char* name);
}

#endif
