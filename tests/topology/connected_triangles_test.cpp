// Triangles reachable from a seed, with and without a normal limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include <VexFoundation/VexKelMemory.h>

#include <VexCldIndexedMesh.h>

#include "generated_meshes.h"
#include "hand_mesh.h"

namespace {

std::vector<int> Ids(const int* array, int count) {
  return array == nullptr ? std::vector<int>{} : std::vector<int>(array, array + count);
}

// Five triangles in a row over two rows of points (bottom 1,3,5,7, top 2,4,6): triangle 2i+1 =
// (b_i, b_i+1, t_i), triangle 2i+2 = (b_i+1, t_i+1, t_i). Each links to the one before and after.
HandMesh StripOfFive() {
  return HandMesh({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}, {3, 0, 0}},
                  {{1, 3, 2}, {3, 4, 2}, {3, 5, 4}, {5, 6, 4}, {5, 7, 6}});
}

// Triangles 1 = (1,2,3), 2 = (2,4,3), 3 = (2,5,4): 1-2 share edge 2-3, 2-3 share edge 2-4.
// Flat in z = 0 unless the points are moved.
HandMesh StripOfThree() {
  return HandMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}},
                  {{1, 2, 3}, {2, 4, 3}, {2, 5, 4}});
}

int Plain(HandMesh& mesh, int seed, std::vector<int>& out, unsigned char activeOnly = 0) {
  VexCldMeshCleaner cleaner(&mesh);
  int* array = nullptr;
  const int n = cleaner.GetConnectedTriangles(seed, array, activeOnly);
  out = Ids(array, n);
  delete[] array;
  return n;
}

int Limited(HandMesh& mesh, int seed, double limit, std::vector<int>& out,
            unsigned char activeOnly = 0) {
  VexCldMeshCleaner cleaner(&mesh);
  int* array = nullptr;
  const int n = cleaner.GetConnectedTriangles(seed, limit, array, activeOnly);
  out = Ids(array, n);
  delete[] array;
  return n;
}

TEST(ConnectedTriangles, BreadthFirstInNeighbourSlotOrder) {
  HandMesh strip = StripOfFive();
  std::vector<int> out;
  // Triangle 3 lists 4 before 2; both come before the triangles two links away.
  ASSERT_EQ(strip.Tri(3).n, (std::array<int, 3>{0, 4, 2}));
  EXPECT_EQ(Plain(strip, 3, out), 5);
  EXPECT_EQ(out, (std::vector<int>{3, 4, 2, 5, 1}));
  EXPECT_EQ(Limited(strip, 3, -1.5, out), 5);
  EXPECT_EQ(out, (std::vector<int>{3, 4, 2, 5, 1}));

  HandMesh three = StripOfThree();
  EXPECT_EQ(Plain(three, 2, out), 3);
  EXPECT_EQ(out, (std::vector<int>{2, 3, 1}));  // slot 0 holds 3, slot 2 holds 1
}

TEST(ConnectedTriangles, SeedWithoutNeighboursComesAlone) {
  HandMesh mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 0}, {6, 5, 0}, {5, 6, 0}},
                {{1, 2, 3}, {4, 5, 6}});
  std::vector<int> out;
  EXPECT_EQ(Plain(mesh, 2, out), 1);
  EXPECT_EQ(out, std::vector<int>{2});
  EXPECT_EQ(Limited(mesh, 2, 0.5, out), 1);
  EXPECT_EQ(out, std::vector<int>{2});
}

TEST(ConnectedTriangles, SeedsThatAreNotTakenGiveNothing) {
  HandMesh strip = StripOfFive();
  strip.Tri(2).valid = false;
  strip.Tri(4).active = false;
  struct Case {
    int seed;
    unsigned char activeOnly;
  };
  for (const Case c : {Case{0, 0}, Case{-1, 0}, Case{6, 0}, Case{2, 0}, Case{2, 1}, Case{4, 1}}) {
    SCOPED_TRACE(c.seed);
    VexCldMeshCleaner cleaner(&strip);
    int* array = new int[4];
    EXPECT_EQ(cleaner.GetConnectedTriangles(c.seed, array, c.activeOnly), 0);
    EXPECT_EQ(array, nullptr);
    array = new int[4];
    EXPECT_EQ(cleaner.GetConnectedTriangles(c.seed, 0.0, array, c.activeOnly), 0);
    EXPECT_EQ(array, nullptr);
  }
  std::vector<int> out;
  EXPECT_EQ(Plain(strip, 4, out, 0), 3);  // inactive counts as taken without activeOnly
  EXPECT_EQ(out, (std::vector<int>{4, 5, 3}));
}

TEST(ConnectedTriangles, InactiveTriangleStopsBothWalks) {
  HandMesh strip = StripOfFive();
  strip.Tri(3).active = false;
  std::vector<int> out;
  EXPECT_EQ(Plain(strip, 1, out, 1), 2);
  EXPECT_EQ(out, (std::vector<int>{1, 2}));
  EXPECT_EQ(Limited(strip, 5, -1.5, out, 1), 2);
  EXPECT_EQ(out, (std::vector<int>{5, 4}));
  EXPECT_EQ(Plain(strip, 1, out, 0), 5);
}

TEST(ConnectedTriangles, NormalLimitIsACosineAgainstTheSeed) {
  // Triangle 2 = (1, 2, 4) stands in the plane y = 0 on the edge 1-2 of triangle 1 in z = 0:
  // normals (0, 1, 0) and (0, 0, 1), dot product exactly 0.
  HandMesh square({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{1, 2, 3}, {2, 1, 4}});
  // Bent strip: triangle 2 is 35 degrees off the seed, triangle 3 58 degrees off the seed but
  // only 29 off triangle 2.
  HandMesh bent = StripOfThree();
  bent.points[3] = {1, 1, 0.5};
  bent.points[4] = {2, 1, 2};
  struct Case {
    HandMesh* mesh;
    int seed;
    double limit;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {&square, 1, -0.1, {1, 2}}, {&square, 1, 0.0, {1}},        {&square, 1, 1.5, {1}},
      {&square, 1, -1.5, {1, 2}}, {&bent, 1, 0.7, {1, 2}},       {&bent, 1, 0.5, {1, 2, 3}},
      {&bent, 2, 0.7, {2, 3, 1}}, {&bent, 3, 0.95, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << " limit " << c.limit);
    std::vector<int> out;
    EXPECT_EQ(Limited(*c.mesh, c.seed, c.limit, out), static_cast<int>(c.expected.size()));
    EXPECT_EQ(out, c.expected);
  }
}

TEST(ConnectedTriangles, ZeroAreaTrianglesHaveNoNormal) {
  // Triangle 2 = (2, 4, 3) with point 4 on the segment 2-3: no area, normal (0, 0, 0).
  HandMesh strip = StripOfThree();
  strip.points[3] = {0.5, 0.5, 0};
  std::vector<int> out;
  EXPECT_EQ(Limited(strip, 1, -1.5, out), 3);
  EXPECT_EQ(out, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Limited(strip, 1, 0.0, out), 1);  // d = 0 is not above 0: 3 is cut off behind 2
  // A zero-area seed: every d is 0, so only a negative limit lets the region grow.
  EXPECT_EQ(Limited(strip, 2, 0.0, out), 1);
  EXPECT_EQ(Limited(strip, 2, -0.01, out), 3);
  EXPECT_EQ(out, (std::vector<int>{2, 3, 1}));
  // A NaN coordinate gives no normal either, not a NaN one that would fail every limit.
  strip.points[3] = {std::nan(""), 0, 0};
  EXPECT_EQ(Limited(strip, 1, -1.5, out), 3);
  EXPECT_EQ(Limited(strip, 1, 0.0, out), 1);
}

TEST(ConnectedTriangles, EmptyAnswersReleaseTheIncomingArray) {
  HandMesh empty;
  VexCldMeshCleaner none(nullptr);
  VexCldMeshCleaner overEmpty(&empty);
  for (VexCldMeshCleaner* cleaner : {&none, &overEmpty}) {
    int* array = new int[2];
    EXPECT_EQ(cleaner->GetConnectedTriangles(1, array, 0), 0);
    EXPECT_EQ(array, nullptr);
    array = new int[2];
    EXPECT_EQ(cleaner->GetConnectedTriangles(1, -1.5, array, 0), 0);
    EXPECT_EQ(array, nullptr);
  }
  // A previous result handed back is released and replaced.
  HandMesh strip = StripOfFive();
  VexCldMeshCleaner cleaner(&strip);
  int* array = nullptr;
  ASSERT_EQ(cleaner.GetConnectedTriangles(1, array, 0), 5);
  EXPECT_EQ(cleaner.GetConnectedTriangles(2, array, 0), 5);
  EXPECT_EQ(array[0], 2);
  delete[] array;
}

TEST(ConnectedTriangles, MarksThatCannotBeHadGiveNothing) {
  HandMesh strip = StripOfFive();
  VexCldMeshCleaner cleaner(&strip);
  int* array = new int[1];
  VexKelemSetFailureCountdown(0);
  const int plain = cleaner.GetConnectedTriangles(1, array, 0);
  const int limited = cleaner.GetConnectedTriangles(1, 0.0, array, 0);
  VexKelemSetFailureCountdown(-1);
  EXPECT_EQ(plain, 0);
  EXPECT_EQ(limited, 0);
  EXPECT_EQ(array, nullptr);
}

// Throws from GetTriangle once `budget` reads are spent.
class ThrowingMesh : public HandMesh {
 public:
  explicit ThrowingMesh(HandMesh mesh) : HandMesh(std::move(mesh)) {}
  int budget = 0;
  void GetTriangle(int t, int vertices[3], int neighbours[3], unsigned char& orientation) override {
    if (budget-- <= 0) throw std::runtime_error("mesh read failed");
    HandMesh::GetTriangle(t, vertices, neighbours, orientation);
  }
};

TEST(ConnectedTriangles, MeshExceptionPassesWithScratchReleased) {
  // The leak checker of the sanitizer run sees any list page or mark left behind.
  for (int budget : {0, 1, 3}) {
    ThrowingMesh mesh(StripOfFive());
    VexCldMeshCleaner cleaner(&mesh);
    int* array = new int[3];
    mesh.budget = budget;
    EXPECT_THROW(cleaner.GetConnectedTriangles(1, array, 0), std::runtime_error);
    EXPECT_EQ(array, nullptr);
    mesh.budget = budget;
    EXPECT_THROW(cleaner.GetConnectedTriangles(1, -1.5, array, 0), std::runtime_error);
  }
}

// A mesh that breaks its contract: every id is "valid", ids beyond the triangles read as
// triangles that link on to ever higher ids, and triangle 2 lists 1 without 1 listing it.
class BrokenMesh : public HandMesh {
 public:
  using HandMesh::HandMesh;
  unsigned char IsValidTriangle(int) override { return 1; }
  unsigned char IsActiveTriangle(int) override { return 1; }
  void GetTriangle(int t, int vertices[3], int neighbours[3], unsigned char& orientation) override {
    HandMesh::GetTriangle(t, vertices, neighbours, orientation);
    if (t < 1 || t > GetTriangleCount()) {
      neighbours[0] = t + 1;
      neighbours[1] = -t;
      neighbours[2] = t;
    }
  }
};

TEST(ConnectedTriangles, BrokenNeighbourDataEndsWithinTheTriangles) {
  BrokenMesh mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{1, 2, 3}, {2, 4, 3}});
  mesh.Tri(1).n = {0, 7, -3};  // out-of-range ids on both sides
  mesh.Tri(2).n = {1, 2, 0};   // lists 1 (not listed back) and itself
  std::vector<int> out;
  EXPECT_EQ(Plain(mesh, 2, out), 2);
  EXPECT_EQ(out, (std::vector<int>{2, 1}));
  EXPECT_EQ(Plain(mesh, 1, out), 1);  // links run one way only
  EXPECT_EQ(Limited(mesh, 2, -1.5, out), 2);
  // Seeds the mesh wrongly calls valid, outside the triangles.
  EXPECT_EQ(Plain(mesh, 9, out), 0);
  EXPECT_EQ(Limited(mesh, -4, -1.5, out), 0);
}

TEST(ConnectedTriangles, TorusOfTheIndexedMesh) {
  const vexcld::testing::GeneratedMesh torus = vexcld::testing::MakeTorus(2000);
  VexCldIndexedMesh mesh(torus.coordinates, torus.corners);
  VexCldMeshCleaner cleaner(&mesh);
  int* plain = nullptr;
  int* limited = nullptr;
  const int n = cleaner.GetConnectedTriangles(7, plain, 0);
  ASSERT_EQ(n, torus.TriangleCount());
  EXPECT_EQ(plain[0], 7);
  ASSERT_EQ(cleaner.GetConnectedTriangles(7, -1.5, limited, 0), n);
  EXPECT_TRUE(std::equal(plain, plain + n, limited));
  std::sort(plain, plain + n);
  EXPECT_EQ(std::adjacent_find(plain, plain + n), plain + n);  // each triangle once
  // A tight limit keeps a patch around the seed: more than the seed, far less than the tube.
  const int patch = cleaner.GetConnectedTriangles(7, 0.9, limited, 0);
  EXPECT_GT(patch, 1);
  EXPECT_LT(patch, n / 4);
  EXPECT_EQ(limited[0], 7);
  delete[] plain;
  delete[] limited;
}

}  // namespace
