// The mesh-wide shape figures: the component analysis summed over the mesh, the non-manifold
// vertices that decide watertightness, and the bounds of the used vertices.
#include "mesh_shape.h"

#include <algorithm>
#include <future>
#include <memory>
#include <system_error>
#include <vector>

#include <VexCldIndexedMesh.h>

#include "VexCldRepair/component_analysis.h"
#include "VexCldRepair/repair_library.h"

namespace vexcld::command {

namespace {

// Below this many triangles the bounds are read after the analysis rather than beside it:
// the thread would start for less than it saves.
constexpr int kBoundsBesideAnalysis = 1 << 16;

// The least and greatest corner over the vertices that valid triangles use; corners outside
// 1..GetVertexCount() (which the analysis refuses) are passed over.
void SetBounds(VexCldMeshCleaner::T_Mesh& mesh, VexCldShape& shape) {
  const std::vector<bool> used = UsedVertices(mesh);
  const int vertexCount = static_cast<int>(used.size()) - 1;
  for (int v = 1; v <= vertexCount; ++v) {
    if (!used[static_cast<std::size_t>(v)]) continue;
    double xyz[3];
    mesh.GetVertexCoordinates(v, xyz);
    for (int k = 0; k < 3; ++k) {
      shape.low[k] = shape.hasBounds ? std::min(shape.low[k], xyz[k]) : xyz[k];
      shape.high[k] = shape.hasBounds ? std::max(shape.high[k], xyz[k]) : xyz[k];
    }
    shape.hasBounds = true;
  }
}

}  // namespace

std::vector<bool> UsedVertices(VexCldMeshCleaner::T_Mesh& mesh) {
  const int vertexCount = mesh.GetVertexCount();
  std::vector<bool> used(static_cast<std::size_t>(std::max(vertexCount, 0)) + 1, false);
  const int triangleCount = mesh.GetTriangleCount();
  for (int t = 1; t <= triangleCount; ++t) {
    if (mesh.IsValidTriangle(t) == 0) continue;
    int corners[3];
    int neighbours[3];
    unsigned char orientation = 0;
    mesh.GetTriangle(t, corners, neighbours, orientation);
    for (const int v : corners) {
      if (v >= 1 && v <= vertexCount) used[static_cast<std::size_t>(v)] = true;
    }
  }
  return used;
}

VexCldShape GetMeshShape(VexCldMeshCleaner& cleaner, VexCldMeshCleaner::T_Mesh& mesh,
                         const VexCldOperationArguments& arguments) {
  // The bounds are one more pass over the mesh, apart from the analysis: on the host, whose
  // reads may run at once, and with threads allowed, they are read beside it.
  VexCldShape shape;
  std::future<void> beside;
  if (repair::GetRepairThreads() != 1 && mesh.GetTriangleCount() >= kBoundsBesideAnalysis &&
      dynamic_cast<VexCldIndexedMesh*>(&mesh) != nullptr) {
    try {
      beside = std::async(std::launch::async, [&] { SetBounds(mesh, shape); });
    } catch (const std::system_error&) {
      // no thread to be had: read them after the analysis
    }
  }
  // When the analysis throws, the future's destructor waits for the bounds first.
  const repair::VexCldMeshAnalysis analysis = repair::GetComponentAnalysis(mesh);
  if (beside.valid()) {
    beside.get();
  } else {
    SetBounds(mesh, shape);
  }
  shape.windingConsistent = analysis.windingConsistent;
  shape.components = static_cast<long long>(analysis.components.size());
  shape.orientableComponents = analysis.orientableComponents;
  shape.nonOrientableComponents = analysis.nonOrientableComponents;
  shape.closedComponents = analysis.closedComponents;
  shape.boundaryLoops = analysis.boundaryLoops;
  shape.eulerNumber = analysis.eulerCharacteristic;
  shape.volume = analysis.signedVolume;
  // Every edge in exactly two triangles; a surface with none is no solid.
  shape.watertight = analysis.triangleCount > 0 && analysis.freeEdges == 0 &&
                     analysis.nonManifoldEdges == 0;
  if (shape.watertight && arguments.shapeAsksVertices) {
    // The analysis ignores active flags, so the vertex query takes every valid triangle too.
    int* vertices = nullptr;
    const int pinched = cleaner.GetNonManifoldVertices(vertices, 0);
    const std::unique_ptr<int[]> owner(vertices);
    shape.watertight = pinched == 0;
  }
  return shape;
}

}  // namespace vexcld::command
