// Loading of the command's input: the file, then the host mesh.
#include "mesh_input.h"

#include <stdexcept>

#include "commands.h"

namespace vexcld::tool {

io::MeshData ReadInput(const std::string& path, unsigned int jobs) {
  // A file error passes on as it is: its kind decides the exit code.
  // A binary STL is welded as it is read; an ASCII one, whose coordinates are doubles, after.
  io::MeshData data = io::ReadMesh(path, {.weldBinaryStl = true, .threads = jobs});
  if (data.corners.size() % 3 != 0 || data.coordinates.size() % 3 != 0) {
    throw VexCldToolError(kExitInput, path + ": malformed mesh (array sizes)");
  }
  if (data.format == io::Format::Stl && !data.binary) WeldEqualPoints(data, jobs);
  return data;
}

std::unique_ptr<VexCldIndexedMesh> BuildMesh(const std::string& path, io::MeshData& data) {
  try {
    auto mesh = std::make_unique<VexCldIndexedMesh>(std::move(data.coordinates),
                                                    std::move(data.corners));
    data.coordinates = {};
    data.corners = {};
    if (!data.faceColours.empty()) {
      VexCldMeshAttribute colour;
      colour.name = "colour";
      colour.type = VexCldValueType::kUInt8;
      colour.components = 3;
      colour.parts = {"red", "green", "blue"};
      colour.values = std::move(data.faceColours);
      data.triangleAttributes.push_back(std::move(colour));
    }
    data.faceColours = {};
    mesh->SetAttributes(std::move(data.vertexAttributes), std::move(data.cornerAttributes),
                        std::move(data.triangleAttributes));
    data.vertexAttributes = {};
    data.cornerAttributes = {};
    data.triangleAttributes = {};
    return mesh;
  } catch (const std::invalid_argument& error) {
    throw VexCldToolError(kExitInput, path + ": " + error.what());
  }
}

}  // namespace vexcld::tool
