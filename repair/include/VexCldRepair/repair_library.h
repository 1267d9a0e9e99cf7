// The repair library of the project: repairs that mend a mesh instead of deleting from it.
// Each operation has a header of its own beside this one, with its definition, its edge
// cases, its cost and what it reports.
#ifndef VEXCLD_REPAIR_REPAIR_LIBRARY_H
#define VEXCLD_REPAIR_REPAIR_LIBRARY_H

#include "VexCldRepair/repair_api.h"

namespace vexcld::repair {

// The version of the library as loaded, "major.minor.patch".
VEXCLD_REPAIR_API const char* LibraryVersion();

// The most threads an operation of the library starts for work whose result does not depend
// on their number (reading a large VexCldIndexedMesh, filling its own arrays): 0, the
// default, takes the machine's cores, at most 8; 1 keeps every operation on the calling
// thread. One setting for the process, read when an operation starts; safe to call at any
// time from any thread.
VEXCLD_REPAIR_API void SetRepairThreads(unsigned int threads);
VEXCLD_REPAIR_API unsigned int GetRepairThreads();

}  // namespace vexcld::repair

#endif
