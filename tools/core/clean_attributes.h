// What `clean` says of the attributes it writes, and the map of where each output element
// came from (--map).
#ifndef VEXCLD_TOOLS_CORE_CLEAN_ATTRIBUTES_H
#define VEXCLD_TOOLS_CORE_CLEAN_ATTRIBUTES_H

#include <string>
#include <vector>

#include <VexCldIndexedMesh.h>
#include <VexCldMeshIO.h>

namespace vexcld::tool {

// The warnings of keeping attributes: what the input file held that its reader passed over,
// what the output format cannot hold, and the input's polygons written as triangles.
std::vector<std::string> AttributeWarnings(const io::MeshData& file, const io::MeshData& result,
                                           io::Format format, bool triangulate);

// The input's polygons (file.polygons) whose triangles are all kept, in one run and never
// edited, as pairs (first triangle, count) of the compacted mesh: the writer keeps them whole.
std::vector<int> KeptPolygons(const VexCldIndexedMesh& mesh, const VexCldIndexedMesh::Compacted& compacted,
                              const std::vector<int>& polygons);

// Copies the material libraries an OBJ names (each name of each mtllib statement, relative
// to the input's folder) next to an OBJ output, so that its mtllib lines name them there: a
// library already there is kept (replaced under force); returns a warning for each that
// cannot be found or copied. Nothing to do for another output format or the same folder.
std::vector<std::string> CopyMaterialLibraries(const std::string& input, const std::string& output,
                                               const std::vector<std::string>& libraries, bool force);

// For an output format without corner attributes (all but OBJ): each corner column whose
// records are equal (bit for bit) at every vertex, and that no vertex column of its name
// shadows, becomes a vertex column, so that an OBJ's smooth normals and unseamed uvs reach
// PLY and OFF whole. Columns that differ at some vertex (a seam) stay as they are.
void MoveAgreeingCornersToVertices(io::MeshData& mesh, io::Format format);

// The mesh to write from a compacted one: its arrays and columns, the polygons given (as
// KeptPolygons found them), the source file's material libraries, and the corner columns
// that agree at every vertex moved to the vertices when format takes them there.
io::MeshData MeshToWrite(VexCldIndexedMesh::Compacted&& compacted, std::vector<int> polygons,
                         const io::MeshData& source, io::Format format);

// For each kept vertex and triangle of compacted (in its order), the 0-based index of the
// element of the input it came from, or -1 for one a step made. Input vertices of an STL are
// its points after the weld of equal points; input triangles of a file with polygons are the
// triangles of their fans, in file order.
struct VexCldToolProvenance {
  std::vector<long long> vertices;
  std::vector<long long> triangles;
};
VexCldToolProvenance GetProvenance(const VexCldIndexedMesh& mesh, const VexCldIndexedMesh::Compacted& compacted);

// Writes the map: JSON ({"vertices": [...], "triangles": [...]}) for a path ending in .json,
// CSV (element,output,input per line) for .csv. Throws VexCldToolError (usage) for another
// extension, (output) when the file cannot be written; without force an existing file is kept.
void CheckMapPath(const std::string& path, bool force);
void WriteProvenanceMap(const std::string& path, const VexCldToolProvenance& map);

}  // namespace vexcld::tool

#endif
