// Connected zones of the whole mesh, in both record layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <VexCldIndexedMesh.h>
#include <VexFoundation/VexKelMemory.h>

#include "generated_meshes.h"
#include "hand_mesh.h"

namespace {

struct Zones {
  int returned = 0;                // records of the int overload
  std::vector<int> summary;        // its 4-int records
  int zoneCount = 0;               // records of the void overload
  std::vector<int> full;           // its variable records
};

Zones Scan(VexCldMeshCleaner::T_Mesh* mesh, unsigned char activeOnly) {
  VexCldMeshCleaner cleaner(mesh);
  Zones z;
  int* array = new int[1];  // a stale array: released by the query
  z.returned = cleaner.GetConnectedZones(array, activeOnly);
  if (array != nullptr) z.summary.assign(array, array + 4 * z.returned);
  EXPECT_TRUE(z.returned > 0 || array == nullptr);
  cleaner.GetConnectedZones(array, z.zoneCount, activeOnly);
  // The void overload's length is found by walking its records.
  for (int r = 0, at = 0; r < z.zoneCount; ++r) {
    const int n = array[at + 2];
    z.full.insert(z.full.end(), array + at, array + at + 3 + n);
    at += 3 + n;
  }
  EXPECT_TRUE(z.zoneCount > 0 || array == nullptr);
  delete[] array;
  return z;
}

// Two strips that touch nowhere: triangles 1, 2, 3 over points 1-5 (2 links 3 in slot 0
// and 1 in slot 2), triangle 4 removed, triangles 5, 6 over points 6-9.
HandMesh TwoStrips() {
  HandMesh mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0},
                 {5, 0, 0}, {6, 0, 0}, {5, 1, 0}, {6, 1, 0}},
                {{1, 2, 3}, {2, 4, 3}, {2, 5, 4}, {1, 2, 3}, {6, 7, 8}, {7, 9, 8}});
  mesh.Tri(4).valid = false;
  mesh.Relink();
  return mesh;
}

TEST(ConnectedZones, DisjointStripsInBothLayouts) {
  HandMesh mesh = TwoStrips();
  Zones z = Scan(&mesh, 0);
  EXPECT_EQ(z.returned, 2);
  EXPECT_EQ(z.summary, (std::vector<int>{0, 0, 3, 1, 0, 0, 2, 5}));
  EXPECT_EQ(z.zoneCount, 2);
  EXPECT_EQ(z.full, (std::vector<int>{0, 1, 3, 1, 2, 3, 0, 2, 2, 5, 6}));
}

TEST(ConnectedZones, ZonesComeByLowestIdWithIdsInTraversalOrder) {
  // A strip whose ids run 3, 1, 2, 4 along it, and triangle 5 that shares only a point with
  // it: the first zone starts at 1 and lists the strip breadth first from there.
  HandMesh mesh({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}, {9, 9, 0},
                 {9, 10, 0}},
                {{3, 4, 2}, {3, 5, 4}, {1, 3, 2}, {5, 6, 4}, {7, 8, 1}});
  Zones z = Scan(&mesh, 0);
  EXPECT_EQ(z.summary, (std::vector<int>{0, 0, 4, 1, 0, 0, 1, 5}));
  ASSERT_EQ(z.zoneCount, 2);
  std::vector<int> first(z.full.begin() + 3, z.full.begin() + 7);
  EXPECT_EQ(first[0], 1);
  EXPECT_EQ(first, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(std::vector<int>(z.full.begin() + 7, z.full.end()), (std::vector<int>{0, 2, 1, 5}));
}

TEST(ConnectedZones, InactiveTriangleSplitsAZone) {
  HandMesh mesh({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}, {3, 0, 0}},
                {{1, 3, 2}, {3, 4, 2}, {3, 5, 4}, {5, 6, 4}, {5, 7, 6}});
  mesh.Tri(3).active = false;
  EXPECT_EQ(Scan(&mesh, 1).summary, (std::vector<int>{0, 0, 2, 1, 0, 0, 2, 4}));
  EXPECT_EQ(Scan(&mesh, 1).full, (std::vector<int>{0, 1, 2, 1, 2, 0, 2, 2, 4, 5}));
  EXPECT_EQ(Scan(&mesh, 0).summary, (std::vector<int>{0, 0, 5, 1}));
}

TEST(ConnectedZones, NothingToScanGivesNoRecords) {
  HandMesh empty;
  HandMesh removed = TwoStrips();
  for (HandTriangle& t : removed.triangles) t.valid = false;
  HandMesh inactive = TwoStrips();
  for (HandTriangle& t : inactive.triangles) t.active = false;
  for (VexCldMeshCleaner::T_Mesh* mesh :
       std::vector<VexCldMeshCleaner::T_Mesh*>{nullptr, &empty, &removed, &inactive}) {
    Zones z = Scan(mesh, 1);
    EXPECT_EQ(z.returned, 0);
    EXPECT_EQ(z.zoneCount, 0);
  }
}

TEST(ConnectedZones, MarksThatCannotBeHadGiveNoRecords) {
  HandMesh mesh = TwoStrips();
  VexCldMeshCleaner cleaner(&mesh);
  int* array = new int[1];
  int zoneCount = 7;
  VexKelemSetFailureCountdown(0);
  const int returned = cleaner.GetConnectedZones(array, 0);
  cleaner.GetConnectedZones(array, zoneCount, 0);
  VexKelemSetFailureCountdown(-1);
  EXPECT_EQ(returned, 0);
  EXPECT_EQ(zoneCount, 0);
  EXPECT_EQ(array, nullptr);
}

// Neighbour ids far outside the triangles, a mesh that calls them valid, and links that
// run one way: the scan still covers every triangle once.
class LyingMesh : public HandMesh {
 public:
  using HandMesh::HandMesh;
  unsigned char IsValidTriangle(int) override { return 1; }
};

TEST(ConnectedZones, BrokenNeighbourDataStillGivesEachTriangleOneZone) {
  LyingMesh mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}});
  mesh.Tri(1).n = {-2, 1000000, 3};
  mesh.Tri(2).n = {1, 2, 2147483647};
  mesh.Tri(3).n = {0, 0, 0};
  Zones z = Scan(&mesh, 0);
  EXPECT_EQ(z.summary, (std::vector<int>{0, 0, 2, 1, 0, 0, 1, 2}));
  EXPECT_EQ(z.full, (std::vector<int>{0, 1, 2, 1, 3, 0, 2, 1, 2}));
}

TEST(ConnectedZones, TorusOfTheIndexedMesh) {
  const vexcld::testing::GeneratedMesh torus = vexcld::testing::MakeTorus(2000);
  const int rings = torus.VertexCount() / torus.corners[1];  // corner 1 of the first is nv
  const int perRing = torus.TriangleCount() / rings;         // triangles of one ring of quads
  VexCldIndexedMesh mesh(torus.coordinates, torus.corners);
  EXPECT_EQ(Scan(&mesh, 0).summary, (std::vector<int>{0, 0, torus.TriangleCount(), 1}));
  // Cutting the tube at ring 0 and at the middle ring leaves two tubes.
  const int middle = rings / 2;
  for (int t = 1; t <= perRing; ++t) {
    mesh.RemoveTriangle(t);
    mesh.SetTriangleActive(middle * perRing + t, false);
  }
  const int firstTube = (middle - 1) * perRing;
  const int secondTube = (rings - middle - 1) * perRing;
  EXPECT_EQ(Scan(&mesh, 1).summary,
            (std::vector<int>{0, 0, firstTube, perRing + 1, 0, 0, secondTube,
                              (middle + 1) * perRing + 1}));
  Zones open = Scan(&mesh, 0);
  EXPECT_EQ(open.summary, (std::vector<int>{0, 0, torus.TriangleCount() - perRing, perRing + 1}));
  // Every live triangle once, in the record of the one zone.
  std::vector<int> ids(open.full.begin() + 3, open.full.end());
  std::sort(ids.begin(), ids.end());
  for (size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], perRing + 1 + static_cast<int>(i));
}

}  // namespace
