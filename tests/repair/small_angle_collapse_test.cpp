// CollapseSmallAngles over the recording hand mesh: the action each listed triangle gets
// from its free edges and shape, the edits that follow, and the array left as it came.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <VexCldMeshCleaner>

#include "hand_mesh.h"

namespace {

using Edits = std::vector<std::string>;

unsigned char Collapse(HandMesh& mesh, std::vector<int> ids) {
  VexCldMeshCleaner cleaner(&mesh);
  int* array = ids.empty() ? nullptr : ids.data();
  int* const before = array;
  const unsigned char result = cleaner.CollapseSmallAngles(static_cast<int>(ids.size()), array);
  EXPECT_EQ(array, before);  // the caller's pointer is not reset
  return result;
}

// Triangle 1 = (a, b, c) at (0,0,0), (1,0,0), (0,5,0): edge 0 (a-b) is its shortest.
// Triangles 2 and 3 sit across two of its edges, so exactly one edge of it is free.
HandMesh OneFreeEdge(int freeEdge) {
  std::vector<std::array<double, 3>> points = {{0, 0, 0}, {1, 0, 0}, {0, 5, 0}};
  if (freeEdge == 0) {  // neighbours across b-c and c-a
    points.insert(points.end(), {{1, 5, 0}, {-1, 2, 0}});
    return HandMesh(points, {{1, 2, 3}, {3, 2, 4}, {1, 3, 5}});
  }
  // freeEdge 1: neighbours across a-b and c-a
  points.insert(points.end(), {{0.5, -3, 0}, {-1, 2, 0}});
  return HandMesh(points, {{1, 2, 3}, {2, 1, 4}, {1, 3, 5}});
}

TEST(CollapseSmallAngles, OneFreeEdgeThatIsShortestIsCollapsed) {
  HandMesh mesh = OneFreeEdge(0);
  EXPECT_EQ(Collapse(mesh, {1}), 1);
  EXPECT_EQ(mesh.edits, (Edits{"AddVertex 0.5 0 0 -> 6", "RemoveTriangle 1",
                               "SetTriangle 3: 6 3 5", "SetTriangle 2: 3 6 4"}));
}

// The shortest edge has a neighbour: a, the corner opposite the free edge, is merged into
// its nearest vertex b.
TEST(CollapseSmallAngles, OneFreeEdgeElsewhereMergesTheOppositeCorner) {
  HandMesh mesh = OneFreeEdge(1);
  EXPECT_EQ(Collapse(mesh, {1}), 1);
  EXPECT_EQ(mesh.edits, (Edits{"RemoveTriangle 1", "RemoveTriangle 2", "SetTriangle 3: 2 3 5"}));
}

// Tetrahedron over a, b, c, d whose face 1 = (a, b, c) is the listed triangle: no free edge.
HandMesh Tetrahedron(double bx, std::array<double, 3> c) {
  return HandMesh({{0, 0, 0}, {bx, 0, 0}, c, {2, 0, 5}},
                  {{1, 2, 3}, {2, 1, 4}, {3, 2, 4}, {1, 3, 4}});
}

// (0,0,0), (10,0,0), (1,0.1,0): a needle with its tip at corner 1, so the edge from
// corner 2 to corner 0 (c-a) collapses.
TEST(CollapseSmallAngles, InteriorNeedleCollapsesItsShortEdge) {
  HandMesh mesh = Tetrahedron(10, {1, 0.1, 0});
  EXPECT_EQ(Collapse(mesh, {1}), 1);
  EXPECT_EQ(mesh.edits, (Edits{"AddVertex 0.5 0.05 0 -> 5", "RemoveTriangle 1",
                               "SetTriangle 3: 5 2 4", "RemoveTriangle 4",
                               "SetTriangle 2: 2 5 4"}));
}

// (0,0,0), (4,0,0), (2,0.1,0): a cap at corner 2. c merges into a, the first of its two
// neighbours at the same distance.
TEST(CollapseSmallAngles, InteriorCapMergesItsCapCorner) {
  HandMesh mesh = Tetrahedron(4, {2, 0.1, 0});
  EXPECT_EQ(Collapse(mesh, {1}), 1);
  EXPECT_EQ(mesh.edits, (Edits{"RemoveTriangle 1", "SetTriangle 3: 1 2 4", "RemoveTriangle 4"}));
}

TEST(CollapseSmallAngles, TwoOrThreeFreeEdgesRemove) {
  HandMesh mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{1, 2, 3}, {2, 4, 3}});
  // Both triangles have two free edges; the second entry of 1 meets it removed.
  EXPECT_EQ(Collapse(mesh, {1, 1, 2}), 1);
  EXPECT_EQ(mesh.edits, (Edits{"RemoveTriangle 1", "RemoveTriangle 2"}));
  HandMesh single({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}});
  EXPECT_EQ(Collapse(single, {1}), 1);
  EXPECT_EQ(single.edits, (Edits{"RemoveTriangle 1"}));
}

TEST(CollapseSmallAngles, NothingToActOn) {
  HandMesh mesh = Tetrahedron(4, {2, 0.1, 0});
  mesh.Tri(2).valid = false;
  EXPECT_EQ(Collapse(mesh, {}), 0);
  EXPECT_EQ(Collapse(mesh, {0, -4, 2, 5, 99}), 0);  // empty slots and invalid triangles
  VexCldMeshCleaner cleaner(&mesh);
  int ids[] = {1};
  int* array = ids;
  EXPECT_EQ(cleaner.CollapseSmallAngles(0, array), 0);
  EXPECT_EQ(cleaner.CollapseSmallAngles(-1, array), 0);
  int* none = nullptr;
  EXPECT_EQ(cleaner.CollapseSmallAngles(3, none), 0);  // a count without an array
  VexCldMeshCleaner empty(nullptr);
  EXPECT_EQ(empty.CollapseSmallAngles(1, array), 0);
  EXPECT_TRUE(mesh.edits.empty());
}

// A collapse that edits nothing still counts, and a triangle it leaves valid is handled
// again at its second entry. The ids are read only: the array ends as it came.
TEST(CollapseSmallAngles, AnActionCountsWhateverItAchieves) {
  // The corners' squared distances overflow: the cap finds no vertex to merge into.
  HandMesh mesh({{0, 0, 0}, {1e200, 0, 0}, {2e200, 0, 0}}, {{1, 2, 3}, {1, 3, 2}});
  std::vector<int> ids = {1, 2, 1};
  EXPECT_EQ(Collapse(mesh, ids), 1);
  EXPECT_TRUE(mesh.edits.empty());
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 1}));

  HandMesh removed({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}});
  std::vector<int> gone = {1, 1};
  EXPECT_EQ(Collapse(removed, gone), 1);
  EXPECT_EQ(gone, (std::vector<int>{1, 1}));  // ids of triangles that no longer exist stay
}

}  // namespace
