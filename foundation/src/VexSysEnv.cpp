#include "VexFoundation/VexSysEnv.h"

#include <cstdlib>

const char* VexGetEnv(const char* name) { return name == nullptr ? nullptr : std::getenv(name); }
