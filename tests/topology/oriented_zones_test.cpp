// Oriented zones: the zone of a seed, and the zone records of the whole mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include <VexCldIndexedMesh.h>
#include <VexFoundation/VexKelMemory.h>

#include "generated_meshes.h"
#include "hand_mesh.h"

namespace {

// A row of n triangles over two rows of points; triangle i links to i - 1 and i + 1 and to
// nothing else. Bytes from `bytes`, in id order.
HandMesh Row(std::initializer_list<unsigned char> bytes) {
  const int n = static_cast<int>(bytes.size());
  std::vector<std::array<double, 3>> points;
  for (int i = 0; i <= n / 2 + 1; ++i) {
    points.push_back({static_cast<double>(i), 0, 0});
    points.push_back({static_cast<double>(i), 1, 0});
  }
  std::vector<std::array<int, 3>> corners;
  for (int t = 0; t < n; ++t) {
    const int b = 2 * (t / 2) + 1;  // bottom point of the quad; its top is b + 1
    if (t % 2 == 0) {
      corners.push_back({b, b + 2, b + 1});
    } else {
      corners.push_back({b + 2, b + 3, b + 1});
    }
  }
  HandMesh mesh(points, corners);
  int t = 1;
  for (unsigned char byte : bytes) mesh.Tri(t++).orientation = byte;
  return mesh;
}

std::vector<int> Seeded(VexCldMeshCleaner::T_Mesh& mesh, int seed, unsigned char activeOnly = 0) {
  VexCldMeshCleaner cleaner(&mesh);
  int* array = new int[2];  // stale: released by the query
  const int n = cleaner.GetOrientedTriangles(seed, array, activeOnly);
  std::vector<int> out = array == nullptr ? std::vector<int>{} : std::vector<int>(array, array + n);
  EXPECT_TRUE(n > 0 || array == nullptr);
  delete[] array;
  return out;
}

std::vector<int> Records(VexCldMeshCleaner::T_Mesh* mesh, unsigned char activeOnly = 0) {
  VexCldMeshCleaner cleaner(mesh);
  int* array = new int[2];
  const int n = cleaner.GetOrientedZones(array, activeOnly);
  std::vector<int> out = array == nullptr ? std::vector<int>{} : std::vector<int>(array, array + 4 * n);
  EXPECT_TRUE(n > 0 || array == nullptr);
  delete[] array;
  return out;
}

TEST(OrientedTriangles, ZoneOfTheSeedsByte) {
  HandMesh row = Row({0, 0, 1});
  EXPECT_EQ(Seeded(row, 1), (std::vector<int>{1, 2}));
  EXPECT_EQ(Seeded(row, 3), (std::vector<int>{3}));
  // Breadth first from the middle of a row: the seed, its slot-order neighbours, then further.
  HandMesh five = Row({7, 7, 7, 7, 7});
  ASSERT_EQ(five.Tri(3).n, (std::array<int, 3>{0, 4, 2}));
  EXPECT_EQ(Seeded(five, 3), (std::vector<int>{3, 4, 2, 5, 1}));
  // Only equality counts: a differing byte stops the zone whatever its value.
  HandMesh split = Row({5, 5, 6, 5});
  EXPECT_EQ(Seeded(split, 1), (std::vector<int>{1, 2}));
  EXPECT_EQ(Seeded(split, 4), (std::vector<int>{4}));
}

TEST(OrientedTriangles, SeedsThatAreNotTakenGiveNothing) {
  HandMesh row = Row({0, 0, 0, 0});
  row.Tri(2).active = false;
  row.Tri(4).valid = false;
  EXPECT_EQ(Seeded(row, 0), std::vector<int>{});
  EXPECT_EQ(Seeded(row, -3), std::vector<int>{});
  EXPECT_EQ(Seeded(row, 5), std::vector<int>{});
  EXPECT_EQ(Seeded(row, 4), std::vector<int>{});
  EXPECT_EQ(Seeded(row, 2, 1), std::vector<int>{});
  // An inactive triangle is neither listed nor crossed under activeOnly.
  EXPECT_EQ(Seeded(row, 1, 1), std::vector<int>{1});
  EXPECT_EQ(Seeded(row, 1, 0), (std::vector<int>{1, 2, 3}));
  HandMesh lone = Row({3});
  EXPECT_EQ(Seeded(lone, 1), std::vector<int>{1});
}

TEST(OrientedZones, RecordsOfZonesAndComponents) {
  struct Case {
    const char* name;
    HandMesh mesh;
    std::vector<int> records;
  };
  HandMesh cut = Row({4, 4, 4, 4, 4});
  cut.Tri(3).valid = false;  // separates two components
  Case cases[] = {
      {"row 0 0 1", Row({0, 0, 1}), {0, 1, 2, 1, 1, 1, 1, 3}},
      {"all byte 1", Row({1, 1, 1, 1}), {1, 1, 4, 1}},
      // The zone of 4 is met only through 3, after the zones of 1 and 3.
      {"byte 4 after a different one", Row({2, 2, 9, 2}), {2, 1, 2, 1, 9, 1, 1, 3, 2, 1, 1, 4}},
      // Later zones come in the order their seeds were met.
      {"seed order", Row({8, 3, 3, 8, 5}), {8, 1, 1, 1, 3, 1, 2, 2, 8, 1, 1, 4, 5, 1, 1, 5}},
      {"cut row", cut, {4, 1, 2, 1, 4, 2, 2, 4}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Records(&c.mesh), c.records);
  }
}

TEST(OrientedZones, InactiveTrianglesBreakZonesAndComponents) {
  HandMesh row = Row({1, 1, 1, 2, 2});
  row.Tri(2).active = false;
  EXPECT_EQ(Records(&row, 1), (std::vector<int>{1, 1, 1, 1, 1, 2, 1, 3, 2, 2, 2, 4}));
  EXPECT_EQ(Records(&row, 0), (std::vector<int>{1, 1, 3, 1, 2, 1, 2, 4}));
}

TEST(OrientedZones, RepeatedPendingSeedsMakeOneZone) {
  // Triangle 1 in the middle of a closed fan of six, bytes alternating: the odd triangles are
  // met as pending seeds from both sides and each still gives one zone.
  std::vector<std::array<double, 3>> points = {{0, 0, 0}};
  std::vector<std::array<int, 3>> corners;
  for (int i = 0; i < 6; ++i) {
    const double a = 3.14159265358979 * i / 3;
    points.push_back({std::cos(a), std::sin(a), 0});
    corners.push_back({1, 2 + i, 2 + (i + 1) % 6});
  }
  HandMesh fan(points, corners);
  for (int t = 1; t <= 6; ++t) fan.Tri(t).orientation = static_cast<unsigned char>(t % 2);
  const std::vector<int> records = Records(&fan);
  ASSERT_EQ(records.size(), 24u);
  std::vector<int> firsts;
  for (size_t r = 0; r < records.size(); r += 4) {
    EXPECT_EQ(records[r + 1], 1);  // one component
    EXPECT_EQ(records[r + 2], 1);
    EXPECT_EQ(records[r], records[r + 3] % 2);
    firsts.push_back(records[r + 3]);
  }
  EXPECT_EQ(firsts, (std::vector<int>{1, 6, 2, 5, 3, 4}));
}

TEST(OrientedZones, NothingToScanGivesNoRecords) {
  HandMesh empty;
  HandMesh removed = Row({0, 0});
  for (HandTriangle& t : removed.triangles) t.valid = false;
  EXPECT_EQ(Records(nullptr), std::vector<int>{});
  EXPECT_EQ(Records(&empty), std::vector<int>{});
  EXPECT_EQ(Records(&removed), std::vector<int>{});

  HandMesh row = Row({0, 0});
  VexCldMeshCleaner cleaner(&row);
  int* array = new int[1];
  VexKelemSetFailureCountdown(0);
  const int zones = cleaner.GetOrientedZones(array, 0);
  const int seeded = cleaner.GetOrientedTriangles(1, array, 0);
  VexKelemSetFailureCountdown(-1);
  EXPECT_EQ(zones, 0);
  EXPECT_EQ(seeded, 0);
  EXPECT_EQ(array, nullptr);
}

// Calls every id valid and links ids outside the triangles on to one another; triangle 1
// lists ids far out of range.
class LyingMesh : public HandMesh {
 public:
  explicit LyingMesh(HandMesh mesh) : HandMesh(std::move(mesh)) {}
  unsigned char IsValidTriangle(int) override { return 1; }
  void GetTriangle(int t, int vertices[3], int neighbours[3], unsigned char& orientation) override {
    HandMesh::GetTriangle(t, vertices, neighbours, orientation);
    if (t < 1 || t > GetTriangleCount()) neighbours[0] = neighbours[1] = neighbours[2] = t;
  }
};

TEST(OrientedZones, BrokenNeighbourDataEndsWithinTheTriangles) {
  LyingMesh mesh(Row({0, 1, 0}));
  mesh.Tri(1).n = {-7, 1000, 2};
  mesh.Tri(3).n = {3, 2147483647, 0};
  EXPECT_EQ(Seeded(mesh, 1), std::vector<int>{1});
  EXPECT_EQ(Seeded(mesh, 42), std::vector<int>{});
  EXPECT_EQ(Records(&mesh), (std::vector<int>{0, 1, 1, 1, 1, 1, 1, 2, 0, 1, 1, 3}));
}

TEST(OrientedZones, TorusOfTheIndexedMesh) {
  const vexcld::testing::GeneratedMesh torus = vexcld::testing::MakeTorus(800);
  VexCldIndexedMesh mesh(torus.coordinates, torus.corners);
  const int n = torus.TriangleCount();
  for (int t = 1; t <= n; ++t) mesh.SetOrientation(t, 1);
  EXPECT_EQ(Records(&mesh), (std::vector<int>{1, 1, n, 1}));
  mesh.SetOrientation(n, 2);
  mesh.RemoveTriangle(1);
  EXPECT_EQ(Records(&mesh), (std::vector<int>{1, 1, n - 2, 2, 2, 1, 1, n}));
  EXPECT_EQ(Seeded(mesh, n), std::vector<int>{n});
  EXPECT_EQ(Seeded(mesh, 2).size(), static_cast<size_t>(n - 2));
}

}  // namespace
