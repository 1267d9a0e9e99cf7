// The host's attribute columns through each kind of edit, by the rules of its header: flips
// carry corner records with their vertices, welds leave them in their slots, an added vertex
// takes the mean of the vertices it replaces (a copy's: its source's, and its input id), an
// added triangle its neighbours' records; compaction keeps the records of what it keeps.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "VexCldIndexedMesh.h"

namespace {

// A column of one value per record.
VexCldMeshAttribute Column(const char* name, VexCldValueType type, const std::vector<double>& values) {
  VexCldMeshAttribute column;
  column.name = name;
  column.type = type;
  column.Resize(values.size());
  for (std::size_t r = 0; r < values.size(); ++r) column.Set(r, 0, values[r]);
  return column;
}

std::vector<double> Values(const VexCldMeshAttribute& column) {
  std::vector<double> values;
  for (std::size_t r = 0; r < column.Count(); ++r) values.push_back(column.Get(r, 0));
  return values;
}

// A fan of three triangles around vertex 5 of a unit square, the fourth (4 1 5) missing:
// vertex value 10 v (and a uchar 10 v), corner value 100 t + slot, triangle tag t.
class AttributedFan : public ::testing::Test {
 protected:
  AttributedFan()
      : mesh({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0.5, 0.5, 0}, {0, 1, 4, 1, 2, 4, 2, 3, 4}) {
    mesh.SetAttributes({Column("value", VexCldValueType::kFloat64, {10, 20, 30, 40, 50}),
                        Column("byte", VexCldValueType::kUInt8, {1, 2, 3, 4, 5})},
                       {Column("uv", VexCldValueType::kFloat32, {100, 101, 102, 200, 201, 202, 300, 301, 302})},
                       {Column("tag", VexCldValueType::kInt32, {1, 2, 3})});
  }
  std::vector<double> Vertex(int column = 0) const { return Values(mesh.GetVertexAttributes()[static_cast<std::size_t>(column)]); }
  std::vector<double> Corner() const { return Values(mesh.GetCornerAttributes()[0]); }
  std::vector<double> Triangle() const { return Values(mesh.GetTriangleAttributes()[0]); }
  int Add(double x, double y) {
    const double xyz[3] = {x, y, 0};
    int v = 0;
    mesh.AddVertex(xyz, v);
    return v;
  }
  void Set(int t, int a, int b, int c) {
    const int corners[3] = {a, b, c};
    mesh.SetTriangle(t, corners);
  }

  VexCldIndexedMesh mesh;
};

TEST_F(AttributedFan, SetTriangleCarriesCornerRecordsWithTheirVerticesAndKeepsTheSlotOfAChangedOne) {
  Set(1, 1, 5, 2);  // a flip: the records follow vertices 5 and 2
  Set(2, 2, 3, 4);  // a weld of 5 onto 4: slot 2 keeps its record
  Set(3, 4, 3, 1);  // rotated and 5 replaced by 1: 4 and 3 keep theirs, 1 takes 5's
  EXPECT_EQ(Corner(), (std::vector<double>{100, 102, 101, 200, 201, 202, 301, 300, 302}));
  EXPECT_EQ(Vertex(), (std::vector<double>{10, 20, 30, 40, 50}));  // vertex records never move
  EXPECT_EQ(Triangle(), (std::vector<double>{1, 2, 3}));
}

TEST_F(AttributedFan, AnAddedVertexTakesTheMeanOfTheVerticesItReplacesUntilItsSourcesClose) {
  const int m = Add(0.75, 0.25);  // a collapse of 2 and 5 onto their midpoint
  Set(1, 1, m, 5);
  Set(2, m, 3, 5);
  Set(3, 3, 4, m);
  EXPECT_EQ(Vertex()[5], 35.0);     // (20 + 50) / 2
  EXPECT_EQ(Vertex(1)[5], 4.0);     // (2 + 5) / 2 rounded
  EXPECT_EQ(Corner()[1], 101.0);    // the corner keeps its slot's record
  EXPECT_EQ(mesh.GetInputVertex(m), 0);
  Set(1, 1, 2, 5);                  // names no m: closes its sources
  Set(2, m, 3, 1);
  EXPECT_EQ(Vertex()[5], 35.0);

  // A copy at a vertex's point, the split's way: its records and its input id.
  const int copy = Add(1, 1);
  Set(2, m, copy, 1);
  EXPECT_EQ(Vertex()[6], 30.0);
  EXPECT_EQ(mesh.GetInputVertex(copy), 3);
  mesh.FinishAddedVertex();
  Set(3, copy, 4, 5);               // onto the copy after FinishAddedVertex: no source
  EXPECT_EQ(Vertex()[6], 30.0);
  EXPECT_EQ(mesh.GetInputVertex(copy), 3);

  // A centroid split: the SetTriangle replaces one corner, the AddTriangle calls name the rest.
  const int centre = Add(0.5, 1.0 / 6.0);
  Set(1, 1, 2, centre);
  int t = 0;
  const int second[3] = {2, 5, centre};
  mesh.AddTriangle(second, t);
  const int third[3] = {5, 1, centre};
  mesh.AddTriangle(third, t);
  EXPECT_DOUBLE_EQ(Vertex()[7], (10.0 + 20.0 + 50.0) / 3.0);
}

TEST_F(AttributedFan, AnAddedTriangleTakesTheRecordsOfItsNeighbours) {
  int t = 0;
  const int corners[3] = {4, 1, 5};  // closes the fan
  mesh.AddTriangle(corners, t);
  ASSERT_EQ(t, 4);
  // 4 and 5 from triangle 3 (linked across 4-5 first), 1 from triangle 1.
  const std::vector<double> corner = Corner();
  EXPECT_EQ(std::vector<double>(corner.begin() + 9, corner.end()), (std::vector<double>{301, 100, 302}));
  EXPECT_EQ(Triangle()[3], 1.0);  // triangle 1, its first linked neighbour (edge 1-5)
  EXPECT_EQ(mesh.GetInputTriangle(t), 0);
  EXPECT_EQ(mesh.GetInputTriangle(3), 3);
}

TEST_F(AttributedFan, CompactionKeepsTheRecordsOfTheKeptElements) {
  mesh.RemoveTriangle(2);
  const VexCldIndexedMesh::Compacted compacted = mesh.GetCompacted();
  EXPECT_EQ(compacted.vertexIds, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Values(compacted.cornerAttributes[0]), (std::vector<double>{100, 101, 102, 300, 301, 302}));
  EXPECT_EQ(Values(compacted.triangleAttributes[0]), (std::vector<double>{1, 3}));
  mesh.RemoveTriangle(1);  // vertices 1 and 2 leave with it
  const VexCldIndexedMesh::Compacted smaller = mesh.GetCompacted();
  EXPECT_EQ(Values(smaller.vertexAttributes[0]), (std::vector<double>{30, 40, 50}));
  EXPECT_EQ(Values(smaller.vertexAttributes[1]), (std::vector<double>{3, 4, 5}));
}

TEST_F(AttributedFan, ColumnsOfAnotherSizeAreRefusedAndAMeshWithoutThemHoldsNothingForThem) {
  EXPECT_THROW(mesh.SetAttributes({Column("value", VexCldValueType::kFloat64, {1, 2})}, {}, {}), std::invalid_argument);
  EXPECT_THROW(mesh.SetAttributes({}, {Column("uv", VexCldValueType::kFloat64, {1, 2, 3})}, {}), std::invalid_argument);
  EXPECT_EQ(Vertex(), (std::vector<double>{10, 20, 30, 40, 50}));  // unchanged

  VexCldIndexedMesh plain({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0.5, 0.5, 0}, {0, 1, 4, 1, 2, 4, 2, 3, 4});
  const std::uint64_t bytes = plain.GetMemoryBytes();
  plain.SetAttributes({}, {}, {});
  EXPECT_EQ(plain.GetMemoryBytes(), bytes);
  EXPECT_TRUE(plain.GetCompacted().vertexAttributes.empty());
  EXPECT_GT(mesh.GetMemoryBytes(), bytes);
}

}  // namespace
