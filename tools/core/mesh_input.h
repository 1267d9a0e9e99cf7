// Reading the input file and building the host mesh over it.
#ifndef VEXCLD_TOOLS_MESH_INPUT_H
#define VEXCLD_TOOLS_MESH_INPUT_H

#include <memory>
#include <string>

#include "VexCldIndexedMesh.h"
#include "VexCldMeshIO.h"

namespace vexcld::tool {

// Reads path; an STL, which stores three points of its own per triangle, has its points at
// equal coordinates merged (on up to jobs threads) so that triangles share vertices as in
// the other formats. Throws io::Error for a file that cannot be read or is malformed.
io::MeshData ReadInput(const std::string& path, unsigned int jobs);

// Merges vertices at equal points (the common rule: -0.0 equals 0.0, a point with a NaN
// coordinate equals no point), keeping the first of each group with its own coordinates, in
// index order; corners in range are renumbered. Linear in the vertices; the result does not
// depend on jobs, the number of threads it may use.
void WeldEqualPoints(io::MeshData& mesh, unsigned int jobs);

// Builds the host mesh, moving the arrays and the attributes out of data (left empty; the
// face colours become the triangle attribute "colour" of uchar red, green, blue). What data
// says of the file besides (material libraries, what was not kept) stays. Throws
// VexCldToolError (input) when the triangles name vertices that do not exist, or when an
// attribute does not hold one record per element.
std::unique_ptr<VexCldIndexedMesh> BuildMesh(const std::string& path, io::MeshData& data);

}  // namespace vexcld::tool

#endif
