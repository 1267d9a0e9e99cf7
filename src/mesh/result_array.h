// The caller's result array: releasing what the reference holds, and handing a collected
// list out as the caller's new int[]; with the page sizes of the lists results are collected in.
#ifndef VEXCLD_SRC_MESH_RESULT_ARRAY_H
#define VEXCLD_SRC_MESH_RESULT_ARRAY_H

#include <vector>

#include <VexCldMeshCleaner>

namespace vexcld {

// Page sizes of the two list configurations.
constexpr unsigned int kListPage = 1024;
constexpr unsigned int kZoneListPage = 8192;

// Step 1 of every query: release whatever the caller's reference holds.
inline void ReleaseArray(int*& array) {
  delete[] array;
  array = nullptr;
}

// Copies positions 1..Size() of the list into a new int[] stored in out (left null for an
// empty list) and returns the number of ints. Created last, after all scratch work.
int HandOut(const VexCldIntList& list, int*& out);
// The same for ints collected in a vector.
int HandOut(const std::vector<int>& list, int*& out);

}  // namespace vexcld

#endif
