// Neighbour pairs whose orientation bytes contradict the way they run through their edge.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <VexCldIndexedMesh.h>

#include "generated_meshes.h"
#include "hand_mesh.h"

namespace {

std::vector<int> Pairs(VexCldMeshCleaner::T_Mesh* mesh, unsigned char activeOnly = 0) {
  VexCldMeshCleaner cleaner(mesh);
  int* array = new int[3];  // stale: released by the query
  const int n = cleaner.GetNonOrientableTriangles(array, activeOnly);
  std::vector<int> out = array == nullptr ? std::vector<int>{} : std::vector<int>(array, array + 3 * n);
  EXPECT_TRUE(n > 0 || array == nullptr);
  delete[] array;
  return out;
}

// Triangle 1 = (1, 2, 3) and triangle 2 on the edge {1, 2}, the corners of 2 given.
HandMesh Pair(std::array<int, 3> second, unsigned char firstByte, unsigned char secondByte) {
  HandMesh mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}}, {{1, 2, 3}, second});
  mesh.Tri(1).orientation = firstByte;
  mesh.Tri(2).orientation = secondByte;
  return mesh;
}

TEST(NonOrientableTriangles, BytesAgainstEdgeDirections) {
  struct Case {
    std::array<int, 3> second;
    unsigned char firstByte, secondByte;
    std::vector<int> records;
  };
  const Case cases[] = {
      // (1,2,4) starts the shared edge at 1 like (1,2,3): equal bytes contradict that.
      {{1, 2, 4}, 0, 0, {0, 1, 2}},
      {{1, 2, 4}, 0, 1, {}},
      {{1, 2, 4}, 200, 201, {}},
      // (2,1,4) runs the edge the other way: the answers swap.
      {{2, 1, 4}, 0, 0, {}},
      {{2, 1, 4}, 3, 3, {}},
      {{2, 1, 4}, 0, 1, {0, 1, 2}},
      // The same edge in another slot of the second triangle.
      {{4, 1, 2}, 9, 9, {0, 1, 2}},
      {{4, 2, 1}, 9, 9, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.second[0] << c.second[1] << c.second[2] << " bytes "
                                    << int(c.firstByte) << "," << int(c.secondByte));
    HandMesh mesh = Pair(c.second, c.firstByte, c.secondByte);
    EXPECT_EQ(Pairs(&mesh), c.records);
  }
}

// Counts the triangle reads.
class CountingMesh : public HandMesh {
 public:
  explicit CountingMesh(HandMesh mesh) : HandMesh(std::move(mesh)) {}
  int reads = 0;
  void GetTriangle(int t, int vertices[3], int neighbours[3], unsigned char& orientation) override {
    ++reads;
    HandMesh::GetTriangle(t, vertices, neighbours, orientation);
  }
};

TEST(NonOrientableTriangles, OrientedMeshIsTakenAtItsWord) {
  CountingMesh mesh(Pair({1, 2, 4}, 0, 0));
  mesh.oriented = 1;
  EXPECT_EQ(Pairs(&mesh), std::vector<int>{});
  EXPECT_EQ(mesh.reads, 0);
  mesh.oriented = 0;
  EXPECT_EQ(Pairs(&mesh), (std::vector<int>{0, 1, 2}));
}

TEST(NonOrientableTriangles, RecordsByLowerIdThenNeighbourSlot) {
  // Triangle 1 = (1,2,3) with a consistently wound neighbour on each edge, all of another byte:
  // slot 0 holds 3, slot 1 holds 4, slot 2 holds 2.
  HandMesh mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 1, 0}, {0.5, -1, 0}, {1, 1, 0}},
                {{1, 2, 3}, {3, 4, 1}, {2, 1, 5}, {3, 2, 6}});
  mesh.Tri(1).orientation = 1;
  ASSERT_EQ(mesh.Tri(1).n, (std::array<int, 3>{3, 4, 2}));
  EXPECT_EQ(Pairs(&mesh), (std::vector<int>{0, 1, 3, 0, 1, 4, 0, 1, 2}));
  // An inactive triangle is neither listed nor looked at under activeOnly.
  mesh.Tri(4).active = false;
  EXPECT_EQ(Pairs(&mesh, 1), (std::vector<int>{0, 1, 3, 0, 1, 2}));
  EXPECT_EQ(Pairs(&mesh, 0), (std::vector<int>{0, 1, 3, 0, 1, 4, 0, 1, 2}));
  mesh.Tri(1).active = false;
  EXPECT_EQ(Pairs(&mesh, 1), std::vector<int>{});
}

TEST(NonOrientableTriangles, LinksThatDoNotComeBackArePassedOver) {
  HandMesh oneWay = Pair({1, 2, 4}, 0, 0);
  oneWay.Tri(2).n = {0, 0, 0};  // 1 lists 2, 2 does not list 1
  EXPECT_EQ(Pairs(&oneWay), std::vector<int>{});
  HandMesh otherWay = Pair({1, 2, 4}, 0, 0);
  otherWay.Tri(1).n = {0, 0, 0};  // only the higher id lists the lower
  EXPECT_EQ(Pairs(&otherWay), std::vector<int>{});
  HandMesh farOut = Pair({1, 2, 4}, 0, 0);
  farOut.Tri(1).n = {2147483647, -5, 2};
  EXPECT_EQ(Pairs(&farOut), std::vector<int>{});
}

TEST(NonOrientableTriangles, NothingToCompareGivesNoRecords) {
  HandMesh empty;
  HandMesh removed = Pair({1, 2, 4}, 0, 0);
  removed.Tri(2).valid = false;
  EXPECT_EQ(Pairs(nullptr), std::vector<int>{});
  EXPECT_EQ(Pairs(&empty), std::vector<int>{});
  EXPECT_EQ(Pairs(&removed), std::vector<int>{});
}

TEST(NonOrientableTriangles, TorusWithOneTriangleTurned) {
  vexcld::testing::GeneratedMesh torus = vexcld::testing::MakeTorus(800);
  {
    VexCldIndexedMesh mesh(torus.coordinates, torus.corners);
    EXPECT_EQ(Pairs(&mesh), std::vector<int>{});
  }
  const int turned = 101;  // 1-based id
  std::swap(torus.corners[3 * (turned - 1)], torus.corners[3 * (turned - 1) + 1]);
  VexCldIndexedMesh mesh(torus.coordinates, torus.corners);
  const std::vector<int> records = Pairs(&mesh);
  ASSERT_EQ(records.size(), 9u);
  for (size_t r = 0; r < records.size(); r += 3) {
    EXPECT_EQ(records[r], 0);
    EXPECT_LT(records[r + 1], records[r + 2]);
    EXPECT_TRUE(records[r + 1] == turned || records[r + 2] == turned);
  }
  // The same triangle with a byte of its own reads as consistent again.
  mesh.SetOrientation(turned, 1);
  EXPECT_EQ(Pairs(&mesh), std::vector<int>{});
}

}  // namespace
