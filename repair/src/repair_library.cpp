// The repair library's version, for a host that checks what it loaded, and its thread limit.
#include "VexCldRepair/repair_library.h"

#include <atomic>

namespace vexcld::repair {

namespace {

std::atomic<unsigned int> threadLimit{0};

}  // namespace

const char* LibraryVersion() { return VEXCLD_REPAIR_VERSION; }

void SetRepairThreads(unsigned int threads) { threadLimit.store(threads, std::memory_order_relaxed); }

unsigned int GetRepairThreads() { return threadLimit.load(std::memory_order_relaxed); }

}  // namespace vexcld::repair
