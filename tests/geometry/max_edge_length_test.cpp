#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "hand_mesh.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Corners (0,0,0), (3,0,0), (0,4,0): edges 3, 5 and 4 long.
HandMesh Triangle345() { return HandMesh({{0, 0, 0}, {3, 0, 0}, {0, 4, 0}}, {{1, 2, 3}}); }

// Triangles 1 = (A, B, C) and 2 = (B, A, D) sharing the edge AB, 10 long; every other edge
// is about 5.1 long.
HandMesh Strip() {
  return HandMesh({{0, 0, 0}, {10, 0, 0}, {5, 1, 0}, {5, -1, 0}}, {{1, 2, 3}, {2, 1, 4}});
}

TEST(MaxEdgeLength, LongestEdgeOfTheMesh) {
  HandMesh single = Triangle345();
  VexCldMeshCleaner cleaner(&single);
  EXPECT_EQ(cleaner.GetMaxEdgeLength(0), 5.0);
  EXPECT_EQ(cleaner.GetMaxEdgeLength(1), 5.0);

  HandMesh strip = Strip();
  VexCldMeshCleaner stripCleaner(&strip);
  EXPECT_EQ(stripCleaner.GetMaxEdgeLength(0), 10.0);
}

TEST(MaxEdgeLength, NothingMeasured) {
  VexCldMeshCleaner none(nullptr);
  EXPECT_EQ(none.GetMaxEdgeLength(0), 0.0);
  HandMesh empty;
  VexCldMeshCleaner cleaner(&empty);
  EXPECT_EQ(cleaner.GetMaxEdgeLength(0), 0.0);
}

// A shared edge belongs to the lower id across it: with triangle 1 invalid (its link kept),
// triangle 2 passes the long edge over, so nothing measures it.
TEST(MaxEdgeLength, SharedEdgeLeftToTheLowerNeighbourEvenWhenNotTaken) {
  HandMesh mesh = Strip();
  mesh.Tri(1).valid = false;
  ASSERT_EQ(mesh.Tri(2).n[0], 1);
  VexCldMeshCleaner cleaner(&mesh);
  EXPECT_DOUBLE_EQ(cleaner.GetMaxEdgeLength(0), std::sqrt(26.0));

  // The same with triangle 1 valid but inactive, under activeOnly.
  HandMesh inactive = Strip();
  inactive.Tri(1).active = false;
  VexCldMeshCleaner activeCleaner(&inactive);
  EXPECT_DOUBLE_EQ(activeCleaner.GetMaxEdgeLength(1), std::sqrt(26.0));
  EXPECT_EQ(activeCleaner.GetMaxEdgeLength(0), 10.0);
}

// An edge whose length is not a number never raises the maximum.
TEST(MaxEdgeLength, EdgesThatAreNotNumbersArePassedOver) {
  HandMesh mesh({{0, 0, 0}, {3, 0, 0}, {0, 4, 0}, {kNaN, 0, 0}}, {{1, 2, 3}, {1, 4, 2}});
  mesh.Tri(2).n = {0, 0, 0};
  mesh.Tri(1).n = {0, 0, 0};
  VexCldMeshCleaner cleaner(&mesh);
  EXPECT_EQ(cleaner.GetMaxEdgeLength(0), 5.0);
}

}  // namespace
