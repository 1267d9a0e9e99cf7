// Merging of vertices at identical coordinates, through an open-addressing hash table of
// vertex indices.
#include <cstdint>
#include <cstring>
#include <vector>

#include "mesh_input.h"

namespace vexcld::tool {

namespace {

std::uint64_t Bits(double value) {
  if (value == 0.0) value = 0.0;  // -0.0 and 0.0 are one point
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

}  // namespace

void WeldEqualPoints(io::MeshData& mesh) {
  std::vector<double>& xyz = mesh.coordinates;
  const std::size_t count = xyz.size() / 3;
  if (count == 0) return;
  std::size_t capacity = 16;
  while (capacity < 2 * count) capacity <<= 1;
  const std::size_t mask = capacity - 1;
  // Slot holds 1 + index of a kept vertex, 0 when empty.
  std::vector<std::uint32_t> table(capacity, 0);
  std::vector<std::int32_t> remap(count);
  std::size_t kept = 0;
  for (std::size_t v = 0; v < count; ++v) {
    const std::uint64_t x = Bits(xyz[3 * v]);
    const std::uint64_t y = Bits(xyz[3 * v + 1]);
    const std::uint64_t z = Bits(xyz[3 * v + 2]);
    std::size_t slot = Mix(x ^ Mix(y ^ Mix(z))) & mask;
    for (;;) {
      const std::uint32_t entry = table[slot];
      if (entry == 0) {
        table[slot] = static_cast<std::uint32_t>(kept + 1);
        // Kept vertices move down in place: kept <= v, so nothing unread is overwritten.
        xyz[3 * kept] = xyz[3 * v];
        xyz[3 * kept + 1] = xyz[3 * v + 1];
        xyz[3 * kept + 2] = xyz[3 * v + 2];
        remap[v] = static_cast<std::int32_t>(kept++);
        break;
      }
      const std::size_t k = entry - 1;
      if (Bits(xyz[3 * k]) == x && Bits(xyz[3 * k + 1]) == y && Bits(xyz[3 * k + 2]) == z) {
        remap[v] = static_cast<std::int32_t>(k);
        break;
      }
      slot = (slot + 1) & mask;  // linear probing
    }
  }
  xyz.resize(3 * kept);
  xyz.shrink_to_fit();
  for (int& corner : mesh.corners) {
    // Indices the reader let through out of range are left for the mesh to refuse.
    if (corner >= 0 && static_cast<std::size_t>(corner) < count) corner = remap[corner];
  }
}

}  // namespace vexcld::tool
