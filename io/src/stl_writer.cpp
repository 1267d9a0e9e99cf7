// Binary STL writer: each triangle with the unit normal of its vertex order (zero for a
// degenerate one) and its three vertices rounded to float. The records are filled in rounds
// of blocks of triangles, the blocks of a round on several threads, and each round goes out
// in one write.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include "VexCldCommon/threads.h"
#include "mesh_io_internal.h"

namespace vexcld::io::detail {
namespace {

constexpr std::size_t kRecordBytes = 50;
// Blocks of kProgressBlock triangles per round: 16 make a round of 13 MB.
constexpr std::size_t kBlocksPerRound = 16;

void PutRecord(const MeshData& mesh, std::size_t t, char* p) {
  const double* v[3];
  for (int k = 0; k < 3; ++k) v[k] = &mesh.coordinates[3 * static_cast<std::size_t>(mesh.corners[3 * t + k])];
  const double e1[3] = {v[1][0] - v[0][0], v[1][1] - v[0][1], v[1][2] - v[0][2]};
  const double e2[3] = {v[2][0] - v[0][0], v[2][1] - v[0][1], v[2][2] - v[0][2]};
  double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  const bool unit = length > 0.0 && std::isfinite(length);
  float record[12];
  for (int a = 0; a < 3; ++a) record[a] = unit ? static_cast<float>(n[a] / length) : 0.0f;
  for (int k = 0; k < 3; ++k) {
    for (int a = 0; a < 3; ++a) record[3 + 3 * k + a] = static_cast<float>(v[k][a]);
  }
  if (std::endian::native == std::endian::big) {
    for (float& value : record) value = ByteSwapped(value);
  }
  std::memcpy(p, record, sizeof record);
  p[48] = 0;  // attribute byte count
  p[49] = 0;
}

}  // namespace

void WriteStl(const MeshData& mesh, OutputBuffer& out) {
  const std::size_t triangles = mesh.corners.size() / 3;
  char header[80] = {};
  std::memcpy(header, "binary STL", 10);
  out.Append(header, sizeof header);
  out.AppendLittle(static_cast<std::uint32_t>(triangles));
  if (triangles == 0) return;
  const std::size_t blocks = (triangles + kProgressBlock - 1) / kProgressBlock;
  const std::size_t roundBlocks = std::min(blocks, kBlocksPerRound);
  const std::size_t threads = std::max<std::size_t>(
      1, std::min<std::size_t>(std::thread::hardware_concurrency(), roundBlocks / 2));
  std::unique_ptr<char[]> buffer(new char[roundBlocks * kProgressBlock * kRecordBytes]);
  for (std::size_t first = 0; first < blocks; first += roundBlocks) {
    const std::size_t count = std::min(roundBlocks, blocks - first);
    const std::size_t begin = first * kProgressBlock;
    const std::size_t end = std::min(triangles, (first + count) * kProgressBlock);
    common::RunOnSlices(std::min(threads, count), end - begin, [&](std::size_t, std::size_t from, std::size_t to) {
      for (std::size_t t = begin + from; t < begin + to; ++t) PutRecord(mesh, t, &buffer[(t - begin) * kRecordBytes]);
    });
    out.Append(buffer.get(), (end - begin) * kRecordBytes);
    for (std::size_t b = 0; b < count; ++b) {
      out.CountWritten(std::min(kProgressBlock, triangles - (first + b) * kProgressBlock));
    }
  }
}

}  // namespace vexcld::io::detail
