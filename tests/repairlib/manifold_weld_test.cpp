// The weld plan that joins confused points only where the joined vertex stays one fan.
#include "VexCldRepair/manifold_weld.h"

#include <gtest/gtest.h>

#include <memory>

#include "VexCldRepair/non_manifold_vertex_split.h"
#include "repair_checks.h"

namespace {

using vexcld::repair::GetManifoldWeld;
using vexcld::repair::VexCldManifoldWeld;
using Points = std::vector<std::array<double, 3>>;
using Triangles = std::vector<std::array<int, 3>>;

// The confused-point records of the mesh as the cleaner finds them.
std::vector<int> ConfusedRecords(VexCldIndexedMesh& mesh) {
  VexCldMeshCleaner cleaner(&mesh);
  int* pairs = nullptr;
  const int count = cleaner.GetConfusedPoints(pairs, 0);
  const std::unique_ptr<int[]> owner(pairs);
  return std::vector<int>(pairs, pairs + 2 * count);
}

VexCldManifoldWeld PlanOf(VexCldIndexedMesh& mesh) {
  const std::vector<int> records = ConfusedRecords(mesh);
  return GetManifoldWeld(mesh, records.data(), static_cast<int>(records.size() / 2));
}

// Applies the plan's joins with the cleaner, then removes what the join made corrupted or
// duplicated, as the steps after the weld do.
void Weld(VexCldIndexedMesh& mesh, const VexCldManifoldWeld& plan) {
  VexCldMeshCleaner cleaner(&mesh);
  std::vector<int> joins = plan.joins;
  int* array = joins.data();
  if (!joins.empty()) cleaner.FixConfusedPoints(static_cast<int>(joins.size() / 2), array);
  for (auto query : {&VexCldMeshCleaner::GetCorruptedTriangles,
                     &VexCldMeshCleaner::GetDuplicatedTriangles}) {
    int* list = nullptr;
    const int n = (cleaner.*query)(list, 0);
    const std::unique_ptr<int[]> owner(list);
    if (n > 0) cleaner.FixCorruptedTriangles(n, list);  // removes every listed id
  }
}

// Each triangle on points of its own: the corner soup of the given indexed triangles.
void Soup(const Points& points, const Triangles& triangles, Points& soupPoints,
          Triangles& soupTriangles) {
  for (const auto& t : triangles) {
    const int base = static_cast<int>(soupPoints.size());
    for (const int c : t) soupPoints.push_back(points[static_cast<std::size_t>(c)]);
    soupTriangles.push_back({base, base + 1, base + 2});
  }
}

const Points kTwoTetrahedra = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                               {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
const Triangles kTetrahedronAtOrigin = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
const Triangles kTetrahedronBelow = {{0, 4, 5}, {0, 6, 4}, {0, 5, 6}, {4, 6, 5}};

struct WeldCase {
  const char* name;
  Triangles triangles;  // indexed on kTwoTetrahedra, stored as a soup
  bool doubled;         // every triangle stored twice
  int keptApart;        // vertices the plan leaves apart from their point's root
  int usedVertices;     // after the weld
};

class ManifoldWeldTest : public ::testing::TestWithParam<WeldCase> {};

TEST_P(ManifoldWeldTest, JoinsASoupIntoFansAndLeavesNoNonManifoldVertex) {
  const WeldCase& c = GetParam();
  Points points;
  Triangles triangles;
  for (int copy = 0; copy < (c.doubled ? 2 : 1); ++copy) Soup(kTwoTetrahedra, c.triangles, points, triangles);
  VexCldIndexedMesh mesh = MakeMesh(points, triangles);

  const VexCldManifoldWeld plan = PlanOf(mesh);
  EXPECT_EQ(static_cast<int>(plan.keptApart.size()), c.keptApart);
  EXPECT_EQ(plan.passedOver, 0);
  for (std::size_t r = 2; r < plan.joins.size(); r += 2) EXPECT_LT(plan.joins[r - 2], plan.joins[r]);

  Weld(mesh, plan);
  EXPECT_EQ(CountOf(&VexCldMeshCleaner::GetNonManifoldVertices, mesh), 0);
  EXPECT_EQ(CountOf(&VexCldMeshCleaner::GetNonManifoldEdges, mesh), 0);
  EXPECT_EQ(mesh.GetLiveTriangleCount(), static_cast<int>(c.triangles.size()));
  EXPECT_EQ(mesh.GetVertexCount() - CountOf(&VexCldMeshCleaner::GetNonReferencedVertices, mesh),
            c.usedVertices);
  // What is left apart stays apart when asked again: the weld is a fixed point.
  const VexCldManifoldWeld again = PlanOf(mesh);
  EXPECT_TRUE(again.joins.empty());
  EXPECT_EQ(static_cast<int>(again.keptApart.size()), c.keptApart);
}

Triangles Both() {
  Triangles both = kTetrahedronAtOrigin;
  both.insert(both.end(), kTetrahedronBelow.begin(), kTetrahedronBelow.end());
  return both;
}

INSTANTIATE_TEST_SUITE_P(
    Soups, ManifoldWeldTest,
    ::testing::Values(
        WeldCase{"ClosedTetrahedron", kTetrahedronAtOrigin, false, 0, 4},
        // Stored twice: the copies become duplicates, which the next step removes.
        WeldCase{"DoubledTetrahedron", kTetrahedronAtOrigin, true, 0, 4},
        // An open fan of three triangles whose middle one comes last.
        WeldCase{"FanJoinedInAnyOrder", {{0, 1, 2}, {0, 4, 5}, {0, 2, 4}}, false, 0, 5},
        // Two tetrahedra touching at the origin: it stays two vertices, one per tetrahedron.
        WeldCase{"TetrahedraTouchingAtAVertex", Both(), false, 1, 8}),
    [](const ::testing::TestParamInfo<WeldCase>& info) { return info.param.name; });

TEST(ManifoldWeldTest, LeavesApartTheEndsOfAnEdgeThatWouldHoldFourTriangles) {
  // Two tetrahedra on one edge (0, 1), each as its own indexed mesh.
  const Points points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                         {0, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
  VexCldIndexedMesh mesh = MakeMesh(points, {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3},
                                             {4, 5, 6}, {4, 7, 5}, {4, 6, 7}, {5, 7, 6}});
  const VexCldManifoldWeld plan = PlanOf(mesh);
  EXPECT_TRUE(plan.joins.empty());
  EXPECT_EQ(plan.points, 2);
  EXPECT_EQ(plan.keptApart, (std::vector<int>{5, 6}));
}

TEST(ManifoldWeldTest, KeepsTheCopiesOfASplitVertexApart) {
  // Two cones on the origin, one vertex: the split makes a copy, which the plan keeps apart.
  VexCldIndexedMesh mesh = MakeMesh(kTwoTetrahedra, Both());
  ASSERT_EQ(vexcld::repair::FixNonManifoldVertices(mesh).splitVertices, 1);
  const VexCldManifoldWeld plan = PlanOf(mesh);
  EXPECT_TRUE(plan.joins.empty());
  EXPECT_EQ(plan.keptApart, (std::vector<int>{8}));
}

TEST(ManifoldWeldTest, PassesOverRecordsOutsideTheMeshAndChangesNothing) {
  Points points;
  Triangles triangles;
  Soup(kTwoTetrahedra, kTetrahedronAtOrigin, points, triangles);
  VexCldIndexedMesh mesh = MakeMesh(points, triangles);
  std::vector<int> records = ConfusedRecords(mesh);
  const std::size_t valid = records.size() / 2;
  records.insert(records.end(), {0, 1, 13, 1, 2, 2, -4, 3});
  const VexCldManifoldWeld plan =
      GetManifoldWeld(mesh, records.data(), static_cast<int>(records.size() / 2));
  EXPECT_EQ(plan.passedOver, 4);
  EXPECT_EQ(plan.joins.size() / 2, valid);
  EXPECT_EQ(mesh.GetVertexCount(), 12);
  EXPECT_EQ(CornersOf(mesh, 4), (std::array<int, 3>{10, 11, 12}));
  EXPECT_TRUE(GetManifoldWeld(mesh, nullptr, 3).joins.empty());
}

}  // namespace
