// The welded read of a binary STL (ReadOptions::weldBinaryStl) against the plain read welded
// by an ordered map: random soups with many coincident points and signed zeros, on 1, 2, 3
// and 8 threads; the same errors as the plain read for bad files; a file read on several
// threads against the same bytes read from memory.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VexCldMeshIO.h"
#include "mesh_files.h"

namespace {

using vexcld::io::Format;
using vexcld::io::MeshData;
using vexcld::io::ReadOptions;
using vexcld::testing::BinaryStl;

std::uint64_t KeyBits(double value) {
  if (value == 0.0) value = 0.0;
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The soup's first point of each group of equal points kept with its own coordinates,
// numbered in order of first use.
MeshData ReferenceWeld(const MeshData& soup) {
  std::map<std::array<std::uint64_t, 3>, int> number;
  MeshData welded;
  for (const int corner : soup.corners) {
    const double* p = &soup.coordinates[3 * static_cast<std::size_t>(corner)];
    const auto [at, added] =
        number.try_emplace({KeyBits(p[0]), KeyBits(p[1]), KeyBits(p[2])}, static_cast<int>(number.size()));
    if (added) welded.coordinates.insert(welded.coordinates.end(), p, p + 3);
    welded.corners.push_back(at->second);
  }
  return welded;
}

// Coordinates drawn from `values` distinct floats, the first of them 0 and -0.
std::string RandomStl(std::size_t triangles, int values, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<float> pool = {0.0f, -0.0f, 1.0f, -1.0f, std::numeric_limits<float>::denorm_min(),
                             std::numeric_limits<float>::max()};
  std::uniform_real_distribution<float> real(-10.0f, 10.0f);
  while (pool.size() < static_cast<std::size_t>(values)) pool.push_back(real(random));
  pool.resize(static_cast<std::size_t>(values));
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  std::vector<float> coordinates(9 * triangles);
  for (float& c : coordinates) c = pool[pick(random)];
  return BinaryStl("random soup", static_cast<std::uint32_t>(triangles), coordinates);
}

MeshData Read(const std::string& bytes, const ReadOptions& options) {
  return vexcld::io::ReadMeshFromMemory(bytes.data(), bytes.size(), Format::Stl, "a.stl", options);
}

void ExpectSameMesh(const MeshData& actual, const MeshData& expected) {
  ASSERT_EQ(actual.coordinates.size(), expected.coordinates.size());
  for (std::size_t i = 0; i < actual.coordinates.size(); ++i) {
    ASSERT_EQ(std::memcmp(&actual.coordinates[i], &expected.coordinates[i], sizeof(double)), 0)
        << "coordinate " << i << ": " << actual.coordinates[i] << " against " << expected.coordinates[i];
  }
  EXPECT_EQ(actual.corners, expected.corners);
}

TEST(StlWeldTest, MatchesAnOrderedMapWeldOfThePlainRead) {
  struct Case {
    const char* name;
    std::size_t triangles;
    int values;  // distinct values per coordinate
  };
  const Case cases[] = {
      {"no triangle", 0, 4},
      {"one triangle", 1, 2},
      {"signed zeros only", 40000, 2},
      {"few points, many parts", 150000, 30},
      {"distinct points mostly", 100000, 100000},
      {"all points equal", 60000, 1},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = RandomStl(c.triangles, c.values, seed++);
    const MeshData plain = Read(bytes, {});
    const MeshData expected = ReferenceWeld(plain);
    for (const unsigned threads : {1u, 2u, 3u, 8u}) {
      SCOPED_TRACE(threads);
      const MeshData welded = Read(bytes, {.weldBinaryStl = true, .threads = threads});
      ExpectSameMesh(welded, expected);
      EXPECT_EQ(welded.format, Format::Stl);
      EXPECT_TRUE(welded.binary);
    }
  }
}

TEST(StlWeldTest, KeepsTheFirstCornersZeroSign) {
  const std::string bytes = BinaryStl("x", 2, {-0.0f, 1, 0, 2, 2, 2, 0, 1, -0.0f,  //
                                               0, 1, -0.0f, 3, 3, 3, 2, 2, 2});
  const MeshData welded = Read(bytes, {.weldBinaryStl = true, .threads = 4});
  MeshData expected;
  expected.coordinates = {-0.0, 1, 0, 2, 2, 2, 3, 3, 3};
  expected.corners = {0, 1, 0, 0, 2, 1};
  ExpectSameMesh(welded, expected);
}

// Every bad file fails as the plain read fails, with the same message, on any thread count.
TEST(StlWeldTest, RefusesBadFilesAsThePlainReadDoes) {
  const auto withValue = [](std::string bytes, std::size_t triangle, int value, float bad) {
    bytes.replace(84 + 50 * triangle + 12 + 4 * static_cast<std::size_t>(value), 4,
                  reinterpret_cast<const char*>(&bad), 4);
    return bytes;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::string large = RandomStl(120000, 50, 7);
  const std::string valid = RandomStl(3, 5, 8);
  const std::string cases[] = {
      withValue(valid, 0, 0, nan),
      withValue(valid, 2, 8, -inf),
      // Two bad values in slices of different threads: the first in the file is named.
      withValue(withValue(large, 100000, 4, nan), 70001, 7, inf),
      withValue(large, 119999, 8, nan),
      valid.substr(0, valid.size() - 1),               // truncated
      BinaryStl("x", 0xffffffffu, {0, 0, 0, 1, 0, 0, 1, 1, 0}),  // count beyond the size
      "solid a\nfacet normal 0 0 1\nouter loop\nvertex 0 0\n",    // ASCII
      "hello world",
  };
  for (const std::string& bytes : cases) {
    std::string expected;
    try {
      Read(bytes, {});
    } catch (const vexcld::io::Error& error) {
      expected = error.what();
    }
    ASSERT_FALSE(expected.empty());
    for (const unsigned threads : {1u, 3u, 8u}) {
      try {
        Read(bytes, {.weldBinaryStl = true, .threads = threads});
        ADD_FAILURE() << "read without error: " << expected;
      } catch (const vexcld::io::Error& error) {
        EXPECT_EQ(error.what(), expected);
        EXPECT_EQ(error.GetKind(), vexcld::io::Error::Kind::Malformed);
      }
    }
  }
}

// An ASCII STL is not welded by the option: its coordinates are doubles.
TEST(StlWeldTest, LeavesAnAsciiStlAsStored) {
  const std::string text =
      "solid a\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 0 0\nendloop\nendfacet\n"
      "endsolid a\n";
  const MeshData read = Read(text, {.weldBinaryStl = true, .threads = 2});
  EXPECT_FALSE(read.binary);
  EXPECT_EQ(read.corners, (std::vector<int>{0, 1, 2}));
}

// A file large enough to be read in slices on several threads gives what its bytes give.
TEST(StlWeldTest, ReadsALargeFileInSlicesAsFromMemory) {
  const vexcld::testing::TempFolder folder;
  const std::string bytes = RandomStl(800000, 3000, 9);  // 40 MB
  const std::string path = folder.Write("large.stl", bytes);
  for (const bool weld : {false, true}) {
    SCOPED_TRACE(weld);
    const ReadOptions options{.weldBinaryStl = weld, .threads = 3};
    ExpectSameMesh(vexcld::io::ReadMesh(path, options), Read(bytes, options));
  }
}

}  // namespace
