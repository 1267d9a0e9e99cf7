// The walk that the analysis and the orientation share: one read of the mesh through T_Mesh,
// the undirected edges its triangles use, the links that hold in both directions, and the
// connected components, each walked breadth first from its largest triangle with the flip
// that would make every link it crosses consistent.
#ifndef VEXCLD_REPAIR_SRC_COMPONENT_WALK_H
#define VEXCLD_REPAIR_SRC_COMPONENT_WALK_H

#include <array>
#include <vector>

#include <VexCldMeshCleaner>

#include "large_buffer.h"

namespace vexcld::repair::detail {

// Triangle t (1-based) is entry t - 1 of every per-triangle array.
struct ComponentWalk {
  int triangleCount = 0;  // GetTriangleCount(), negative taken as 0
  int vertexCount = 0;    // GetVertexCount(), negative taken as 0
  LargeVector<std::array<int, 3>> corners;     // as stored; zeros for a removed triangle
  LargeVector<unsigned char> valid;            // IsValidTriangle
  LargeVector<unsigned char> reversed;         // orientation byte non-zero
  // links[t][k]: the triangle across edge k when that triangle is valid, lists t back on
  // the same undirected edge and is not t itself; 0 otherwise.
  LargeVector<std::array<int, 3>> links;
  // inconsistent[t][k]: the linked pair runs the shared edge in the same direction (by the
  // cleaner's rule: corners in order, reversed when the orientation byte is set).
  LargeVector<std::array<unsigned char, 3>> inconsistent;
  LargeVector<std::array<double, 3>> points;  // vertex v at points[v - 1]
  LargeVector<double> area;                   // per triangle

  // Per component c, numbered in increasing order of their lowest id: its triangles are
  // order[start[c] .. start[c + 1]) in increasing id order, its largest triangle (largest
  // area, lowest id on a tie) largest[c].
  LargeVector<int> componentOf;  // per triangle, -1 for a removed one
  LargeVector<int> order;
  std::vector<int> start;
  std::vector<int> largest;
  // Per triangle: 1 when the walk from the component's largest triangle flips it so that it
  // agrees with the triangle it was reached from (for an orientable component: with every
  // neighbour, the largest triangle kept as given).
  LargeVector<unsigned char> flip;
  // Per component: the links (triangle, slot) that the flips leave inconsistent, each
  // linked pair's edge once (from the lower triangle id); none means orientable.
  std::vector<std::vector<std::array<int, 2>>> contradictions;
  // Per component: 1 when every slot of its triangles that is an edge is linked.
  std::vector<unsigned char> closed;

  int ComponentCount() const { return static_cast<int>(start.size()) - 1; }
};

// Reads the mesh and walks it. Throws std::invalid_argument naming the first valid triangle
// with a corner outside 1..GetVertexCount(); nothing is changed either way. Linear in the
// triangle and vertex counts. A large VexCldIndexedMesh, whose reads may run at once, is read
// on several threads; nothing of the result depends on their number.
ComponentWalk WalkComponents(VexCldMeshCleaner::T_Mesh& mesh);

// The first steps of WalkComponents alone, for a caller that needs no walk from the largest
// triangles: reads the mesh into corners, valid, reversed, links and inconsistent, labels
// componentOf and sets each flip relative to its component's lowest triangle (the flips of a
// walk from it when the component is orientable). Returns the lowest id of each component.
std::vector<int> ReadAndLabel(VexCldMeshCleaner::T_Mesh& mesh, ComponentWalk& walk);

// |(b - a) x (c - a)| / 2.
double TriangleArea(const double a[3], const double b[3], const double c[3]);

// The signed volume that a triangle of corners a, b, c adds, taken from the reference point
// origin: det(a - o, b - o, c - o) / 6, negated when reversed (its orientation byte is set).
double SignedVolumeTerm(const double a[3], const double b[3], const double c[3], const double origin[3],
                        bool reversed);

// The same for triangle t of the walk, as stored (orientation byte included).
double SignedVolumeTerm(const ComponentWalk& walk, int t, const double origin[3]);

}  // namespace vexcld::repair::detail

#endif
