// The attribute columns of VexCldIndexedMesh and the provenance of its elements, following
// each edit by the rules of the header: corner records paired by vertex through SetTriangle,
// an added vertex averaged over the vertices it replaces, an added triangle taking the records
// of its neighbours.
#include <algorithm>
#include <stdexcept>
#include <string>

#include "VexCldIndexedMesh.h"
#include "attribute_store.h"

namespace {

// The getters return references, so a mesh without a store needs an empty vector that outlives the
// call.
const std::vector<VexCldMeshAttribute> kNoColumns;

// Sizes are compared in bytes: a column passes when it holds exactly `records` times its record
// size, so an empty mesh accepts just empty columns.
void CheckColumns(const std::vector<VexCldMeshAttribute>& columns, std::size_t records, const char* per) {
  for (const VexCldMeshAttribute& column : columns) {
    if (column.components < 1 || column.values.size() != records * column.RecordBytes()) {
      throw std::invalid_argument("VexCldIndexedMesh::SetAttributes: column \"" + column.name + "\" holds " +
                                  std::to_string(column.values.size()) + " bytes, not one record per " + per +
                                  " (" + std::to_string(records) + ")");
    }
  }
}

// Room for `extra` more records in every column.
void Reserve(std::vector<VexCldMeshAttribute>& columns, std::size_t extra) {
  for (VexCldMeshAttribute& column : columns) {
    const std::size_t need = column.values.size() + extra * column.RecordBytes();
    // Growing to at least twice the old capacity keeps one-record appends cheap on average: with
    // capacity 100, size 96 and a 12-byte record, need is 108 and 200 is reserved.
    if (need > column.values.capacity()) column.values.reserve(std::max(need, 2 * column.values.capacity()));
  }
}

// After Reserve for the same number of records this resize stays within capacity, so it neither
// moves the values nor throws.
void AppendZeros(std::vector<VexCldMeshAttribute>& columns, std::size_t records) {
  for (VexCldMeshAttribute& column : columns) column.values.resize(column.values.size() + records * column.RecordBytes());
}

// Counts capacity, not size, so the spare room made by Reserve is included; names and labels are
// not.
std::uint64_t Bytes(const std::vector<VexCldMeshAttribute>& columns) {
  std::uint64_t bytes = 0;
  for (const VexCldMeshAttribute& column : columns) bytes += column.values.capacity();
  return bytes;
}

}  // namespace

void VexCldIndexedMesh::SetAttributes(std::vector<VexCldMeshAttribute> vertex,
                                      std::vector<VexCldMeshAttribute> corner,
                                      std::vector<VexCldMeshAttribute> triangle) {
  // All three lists are checked before the mesh changes, so a throw leaves the previous attributes
  // in place.
  CheckColumns(vertex, static_cast<std::size_t>(_vertexCount), "vertex");
  CheckColumns(corner, 3 * static_cast<std::size_t>(_triangleCount), "corner");
  CheckColumns(triangle, static_cast<std::size_t>(_triangleCount), "triangle");
  if (vertex.empty() && corner.empty() && triangle.empty()) {
    _attributes.reset();
    return;
  }
  // The allocation comes before the old store is replaced; the moves after it cannot throw.
  auto store = std::make_unique<AttributeStore>();
  store->vertex = std::move(vertex);
  store->corner = std::move(corner);
  store->triangle = std::move(triangle);
  _attributes = std::move(store);
}

const std::vector<VexCldMeshAttribute>& VexCldIndexedMesh::GetVertexAttributes() const {
  return _attributes ? _attributes->vertex : kNoColumns;
}
const std::vector<VexCldMeshAttribute>& VexCldIndexedMesh::GetCornerAttributes() const {
  return _attributes ? _attributes->corner : kNoColumns;
}
const std::vector<VexCldMeshAttribute>& VexCldIndexedMesh::GetTriangleAttributes() const {
  return _attributes ? _attributes->triangle : kNoColumns;
}

std::uint64_t VexCldIndexedMesh::GetAttributeBytes() const {
  if (_attributes == nullptr) return 0;
  return sizeof(AttributeStore) + Bytes(_attributes->vertex) + Bytes(_attributes->corner) +
         Bytes(_attributes->triangle);
}

// Input ids map to themselves; later ids index _addedInput from the first added vertex. With 10
// input vertices, id 12 reads entry 1. The result 0 means out of range or no single input vertex.
int VexCldIndexedMesh::GetInputVertex(int v) const {
  if (v < 1 || v > _vertexCount) return 0;
  if (v <= _inputVertexCount) return v;
  return _addedInput[static_cast<std::size_t>(v - _inputVertexCount - 1)];
}

int VexCldIndexedMesh::GetInputTriangle(int t) const { return t >= 1 && t <= _inputTriangleCount ? t : 0; }

// Clearing keeps the capacity of _openSources, so the room made for sources carries over to the
// next added vertex.
void VexCldIndexedMesh::FinishAddedVertex() {
  _openVertex = 0;
  _openSources.clear();
}

// Allocates ahead of the edit, so that FollowAddedVertex can append its entry and its zero records
// without reallocating.
void VexCldIndexedMesh::PrepareAddedVertex() {
  if (_addedInput.size() == _addedInput.capacity()) _addedInput.reserve(std::max<std::size_t>(16, 2 * _addedInput.size()));
  if (_attributes) Reserve(_attributes->vertex, 1);
}

// One vertex is open at a time, so the previous one is closed first. The new one collects sources
// from the following triangle edits until one of them does not name it; its records are zero until
// the first source arrives.
void VexCldIndexedMesh::FollowAddedVertex(int v) {
  FinishAddedVertex();
  _openVertex = v;
  _addedInput.push_back(0);  // room made by PrepareAddedVertex
  if (_attributes) AppendZeros(_attributes->vertex, 1);
}

// A source of the open vertex: its vertex records become the average of the sources so far,
// and it copies a source at its own point when that is the only one.
void VexCldIndexedMesh::AddSource(int v) {
  // The open vertex must not enter its own average, and an id of 0 has no record to read.
  if (v == _openVertex || v < 1 || v > _vertexCount) return;
  // A vertex reached through several triangles counts once, so the average is not weighted by how
  // often it is met.
  if (std::find(_openSources.begin(), _openSources.end(), v) != _openSources.end()) return;
  _openSources.push_back(v);
  const std::size_t open = static_cast<std::size_t>(_openVertex - 1);
  int& input = _addedInput[static_cast<std::size_t>(_openVertex - _inputVertexCount - 1)];
  const std::size_t first = static_cast<std::size_t>(_openSources.front() - 1);
  const bool samePoint = std::equal(_xyz.begin() + static_cast<std::ptrdiff_t>(3 * open),
                                    _xyz.begin() + static_cast<std::ptrdiff_t>(3 * open + 3),
                                    _xyz.begin() + static_cast<std::ptrdiff_t>(3 * first));
  // Decided again with each source: a first source 7 at the same point gives GetInputVertex(7),
  // and a second source turns the entry back to 0. Going through GetInputVertex lets a copy of an
  // added vertex inherit that vertex's own input.
  input = _openSources.size() == 1 && samePoint ? GetInputVertex(_openSources.front()) : 0;
  if (!_attributes) return;
  const double n = static_cast<double>(_openSources.size());
  for (VexCldMeshAttribute& column : _attributes->vertex) {
    // Labelled values cannot be averaged, so such a column keeps the first source's record.
    if (!column.labels.empty() || _openSources.size() == 1) {
      column.CopyRecord(open, column, first);
      continue;
    }
    // Summed afresh from the sources, not updated from the stored average, so rounding in Set does
    // not build up. Sources 2, 4 and 9 give 2, then 3, then 5.
    for (int k = 0; k < column.components; ++k) {
      double sum = 0.0;
      for (const int s : _openSources) sum += column.Get(static_cast<std::size_t>(s - 1), k);
      column.Set(open, k, sum / n);
    }
  }
}

void VexCldIndexedMesh::FollowSetTriangle(int t, const int (&oldCorners)[3], const int (&newCorners)[3]) {
  // from[k]: the old slot whose corner record new slot k takes.
  int from[3] = {-1, -1, -1};
  bool used[3] = {false, false, false};
  // Unmoved corners claim their slots first, so a vertex that appears twice keeps the record of
  // the slot it stays in.
  for (int k = 0; k < 3; ++k) {
    if (oldCorners[k] == newCorners[k]) {
      from[k] = k;
      used[k] = true;
    }
  }
  // Then corners that moved to another slot. Old (5, 6, 7) and new (6, 7, 9) give from[0] = 1 and
  // from[1] = 2.
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 3 && from[k] < 0; ++j) {
      if (!used[j] && oldCorners[j] == newCorners[k]) {
        from[k] = j;
        used[j] = true;
      }
    }
  }
  // What remains is a replaced vertex, which inherits an unused slot: in the same example 9 takes
  // slot 0, the record of 5. `used` makes `from` a permutation, so no record is lost or doubled.
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 3 && from[k] < 0; ++j) {
      if (!used[j]) {
        from[k] = j;
        used[j] = true;
      }
    }
  }
  // Runs before the early return below, because provenance is followed even when the mesh has no
  // attributes.
  if (_openVertex != 0) {
    const bool names = newCorners[0] == _openVertex || newCorners[1] == _openVertex || newCorners[2] == _openVertex;
    if (!names) {
      FinishAddedVertex();
    } else {
      for (int k = 0; k < 3; ++k) {
        // The vertex that gave up its slot is the source: (5, 6, 7) becoming (20, 6, 7) with 20
        // open adds 5. If 20 was there already, AddSource ignores it.
        if (newCorners[k] == _openVertex) AddSource(oldCorners[from[k]]);
      }
    }
  }
  if (!_attributes || (from[0] == 0 && from[1] == 1 && from[2] == 2)) return;
  const std::size_t base = 3 * static_cast<std::size_t>(t - 1);
  for (VexCldMeshAttribute& column : _attributes->corner) {
    const std::size_t bytes = column.RecordBytes();
    // The three records are saved first because writing in place would overwrite one still to be
    // read: with from = {1, 2, 0}, slot 0 is overwritten before slot 2 asks for it. Records up to
    // 64 bytes fit the stack buffer.
    unsigned char old[3 * 64];
    std::vector<unsigned char> large;
    unsigned char* saved = old;
    if (3 * bytes > sizeof old) {
      large.assign(column.Record(base), column.Record(base) + 3 * bytes);
      saved = large.data();
    } else {
      std::copy(column.Record(base), column.Record(base) + 3 * bytes, old);
    }
    for (int k = 0; k < 3; ++k) {
      std::copy(saved + static_cast<std::size_t>(from[k]) * bytes, saved + static_cast<std::size_t>(from[k] + 1) * bytes,
                column.Record(base + static_cast<std::size_t>(k)));
    }
  }
}

void VexCldIndexedMesh::PrepareAddedTriangle() {
  // FollowAddedTriangle can add up to three sources, with or without attributes, so this room is
  // made before the early return.
  if (_openSources.size() + 3 > _openSources.capacity()) _openSources.reserve(_openSources.size() + 16);
  if (!_attributes) return;
  Reserve(_attributes->corner, 3);
  Reserve(_attributes->triangle, 1);
}

// Reads the corners and neighbours of t, so both must be stored before the call, with corner ids
// of at least 1.
void VexCldIndexedMesh::FollowAddedTriangle(int t) {
  const std::size_t base = 3 * static_cast<std::size_t>(t - 1);
  const int* corners = &_corner[base];
  if (_openVertex != 0) {
    if (corners[0] != _openVertex && corners[1] != _openVertex && corners[2] != _openVertex) {
      FinishAddedVertex();
    } else {
      // The other corners of a triangle at the open vertex become its sources; AddSource drops the
      // open vertex itself and repeats.
      for (int k = 0; k < 3; ++k) AddSource(corners[k]);
    }
  }
  if (!_attributes) return;
  // Zero records come first, so a corner or triangle that finds nothing to copy still has a
  // defined record. The copies below rely on t being the last triangle.
  AppendZeros(_attributes->corner, 3);
  AppendZeros(_attributes->triangle, 1);
  const int* neighbours = &_neighbour[base];
  for (int k = 0; k < 3; ++k) {
    const int v = corners[k];
    // A corner at v of a neighbour across an edge at v, else the first corner of v's list in
    // another triangle.
    int source = -1;
    for (const int e : {k, (k + 2) % 3}) {  // the edges at corner k: the one leaving it first
      const int u = source < 0 ? neighbours[e] : 0;
      if (u == 0) continue;
      for (int j = 0; j < 3; ++j) {
        if (_corner[3 * static_cast<std::size_t>(u - 1) + static_cast<std::size_t>(j)] == v) {
          // For v = 5 and neighbour 9 with corners (4, 5, 6), j is 1 and the source is corner 3 *
          // 8 + 1 = 25.
          source = 3 * (u - 1) + j;
          break;
        }
      }
    }
    // Reached when no edge neighbour supplied a corner, as when t touches the rest of the mesh at
    // a point; corners of t itself are passed over.
    for (int c = _head[static_cast<std::size_t>(v - 1)]; c >= 0 && source < 0; c = _nextCorner[static_cast<std::size_t>(c)]) {
      if (static_cast<std::size_t>(c) / 3 != base / 3) source = c;
    }
    if (source < 0) continue;
    for (VexCldMeshAttribute& column : _attributes->corner) {
      column.CopyRecord(base + static_cast<std::size_t>(k), column, static_cast<std::size_t>(source));
    }
  }
  // The triangle record comes from the first edge that has a neighbour, in edge order.
  int face = 0;
  for (int e = 0; e < 3 && face == 0; ++e) face = neighbours[e];
  // Without an edge neighbour, the head of each corner's list is tried in turn; head corner 25
  // names triangle 25 / 3 + 1 = 9.
  for (int k = 0; k < 3 && face == 0; ++k) {
    const int c = _head[static_cast<std::size_t>(corners[k] - 1)];
    if (c >= 0 && static_cast<std::size_t>(c) / 3 != base / 3) face = c / 3 + 1;
  }
  if (face == 0) return;
  for (VexCldMeshAttribute& column : _attributes->triangle) {
    column.CopyRecord(static_cast<std::size_t>(t - 1), column, static_cast<std::size_t>(face - 1));
  }
}
