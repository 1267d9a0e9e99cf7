// How many threads the repairs use for work whose result does not depend on their number, and
// the run of such work, on the calling thread alone when no thread can be started.
#ifndef VEXCLD_REPAIR_SRC_WORK_THREADS_H
#define VEXCLD_REPAIR_SRC_WORK_THREADS_H

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>

#include <VexCldIndexedMesh.h>
#include <VexCldMeshCleaner>

#include "VexCldCommon/threads.h"
#include "VexCldRepair/repair_library.h"

namespace vexcld::repair::detail {

// Below this many items one thread is done before several have started.
constexpr int kParallelItems = 1 << 16;
constexpr unsigned kMostThreads = 8;

// Threads for work on the repairs' own arrays: the library's limit, or the cores up to 8.
inline std::size_t WorkThreads(int items) {
  if (items < kParallelItems) return 1;
  const unsigned int limit = GetRepairThreads();
  if (limit != 0) return limit;
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
}

// Threads for reading the mesh: only the project's host promises that its reads may run at
// once, so any other mesh is read on the calling thread.
inline std::size_t ReadThreads(VexCldMeshCleaner::T_Mesh& mesh, int items) {
  return dynamic_cast<VexCldIndexedMesh*>(&mesh) != nullptr ? WorkThreads(items) : 1;
}

// body(slice, begin, end) over slices of [0, count) on `threads` threads. When a thread cannot
// be started (a process short of address space), restart() undoes what the slices already run
// did and the whole range runs on the calling thread.
template <typename Body, typename Restart>
void RunSlices(std::size_t threads, std::size_t count, Body&& body, Restart&& restart) {
  if (threads > 1) {
    try {
      common::RunOnSlices(threads, count, body);
      return;
    } catch (const std::system_error&) {
      restart();
    }
  }
  body(std::size_t{0}, std::size_t{0}, count);
}

// The same for bodies that write every entry of their slice whatever was there before.
template <typename Body>
void RunSlices(std::size_t threads, std::size_t count, Body&& body) {
  RunSlices(threads, count, body, [] {});
}

}  // namespace vexcld::repair::detail

#endif
