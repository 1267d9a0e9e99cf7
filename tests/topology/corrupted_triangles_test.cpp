// _IsACorruptedTriangle and GetCorruptedTriangles over hand-written meshes.
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "cleaner_test_access.h"
#include "hand_mesh.h"
#include "query_ids.h"

namespace {

std::vector<int> Corrupted(HandMesh& mesh, unsigned char activeOnly = 0) {
  return QueryIds(mesh, &VexCldMeshCleaner::GetCorruptedTriangles, activeOnly);
}

TEST(CorruptedTriangles, OneVertexAtTwoOrThreeCorners) {
  std::vector<std::array<double, 3>> points(8, {0.0, 0.0, 0.0});
  points[5] = {1.0, 0.0, 0.0};
  points[6] = {0.0, 1.0, 0.0};
  HandMesh mesh(points, {{5, 5, 7},    // 1
                         {5, 6, 7},    // 2: distinct ids
                         {5, 7, 5},    // 3
                         {7, 5, 5},    // 4
                         {1, 2, 3},    // 5: distinct ids at one point
                         {5, 5, 5},    // 6
                         {0, 0, 4}});  // 7: equal ids count even out of range
  EXPECT_EQ(Corrupted(mesh), (std::vector<int>{1, 3, 4, 6, 7}));

  VexCldMeshCleaner cleaner(&mesh);
  const int expected[] = {0, 1, 0, 1, 1, 0, 1, 1, 0};  // ids 0..8; 0 and 8 are out of range
  for (int t = 0; t <= 8; ++t) {
    EXPECT_EQ(VexCldMeshCleanerTestAccess::IsACorruptedTriangle(cleaner, t), expected[t]) << t;
  }
  EXPECT_EQ(VexCldMeshCleanerTestAccess::IsACorruptedTriangle(cleaner, -1), 0);
}

TEST(CorruptedTriangles, ActiveOnlyAndRemovedTriangles) {
  std::vector<std::array<double, 3>> points(4, {0.0, 0.0, 0.0});
  HandMesh mesh(points, {{1, 1, 2}, {2, 3, 3}, {4, 4, 4}});
  mesh.Tri(1).active = false;
  mesh.Tri(3).valid = false;
  EXPECT_EQ(Corrupted(mesh, 1), (std::vector<int>{2}));
  EXPECT_EQ(Corrupted(mesh, 0), (std::vector<int>{1, 2}));
  // The private test asks neither question: the caller decides what takes part.
  VexCldMeshCleaner cleaner(&mesh);
  EXPECT_EQ(VexCldMeshCleanerTestAccess::IsACorruptedTriangle(cleaner, 3), 1);
}

TEST(CorruptedTriangles, NothingFoundReleasesTheArrayPassedIn) {
  VexCldMeshCleaner none(nullptr);
  int* list = new int[2];
  EXPECT_EQ(none.GetCorruptedTriangles(list, 0), 0);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(VexCldMeshCleanerTestAccess::IsACorruptedTriangle(none, 1), 0);

  std::vector<std::array<double, 3>> points(4, {0.0, 0.0, 0.0});
  HandMesh mesh(points, {{1, 2, 3}, {1, 3, 4}});
  VexCldMeshCleaner cleaner(&mesh);
  EXPECT_EQ(cleaner.GetCorruptedTriangles(list, 0), 0);  // list still null: nothing to release
  list = new int[2];
  EXPECT_EQ(cleaner.GetCorruptedTriangles(list, 1), 0);
  EXPECT_EQ(list, nullptr);
}

TEST(CorruptedTriangles, TheListRemovesExactlyTheCorruptedTriangles) {
  std::vector<std::array<double, 3>> points(4, {0.0, 0.0, 0.0});
  HandMesh mesh(points, {{1, 2, 3}, {2, 2, 3}, {1, 3, 4}, {4, 1, 4}});
  VexCldMeshCleaner cleaner(&mesh);
  int* list = nullptr;
  const int n = cleaner.GetCorruptedTriangles(list, 0);
  EXPECT_EQ(cleaner.FixCorruptedTriangles(n, list), 1);
  EXPECT_EQ(mesh.edits, (std::vector<std::string>{"RemoveTriangle 2", "RemoveTriangle 4"}));
  EXPECT_EQ(cleaner.GetCorruptedTriangles(list, 0), 0);  // releases the array handed back
  EXPECT_EQ(list, nullptr);
}

}  // namespace
