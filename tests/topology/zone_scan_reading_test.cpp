// The whole-mesh zone scans against a plain reading of their rules through the mesh calls
// alone, on random meshes with broken links: one-sided, to themselves, to ids outside the
// triangles (which a lying mesh may call valid), triangles that are not taken, and triangle
// counts that disagree with the stored triangles. Records and their order must agree.
#include <climits>
#include <cstddef>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "hostile_mesh.h"

namespace {

using Mesh = VexCldMeshCleaner::T_Mesh;

bool Taken(Mesh& mesh, int t, unsigned char activeOnly) {
  return (activeOnly != 0 ? mesh.IsActiveTriangle(t) : mesh.IsValidTriangle(t)) != 0;
}

int Count(Mesh& mesh) { return mesh.GetTriangleCount() > 0 ? mesh.GetTriangleCount() : 0; }

// Connected zones: ids rising, each unclaimed taken id grows breadth first in slot order;
// every neighbour met is claimed, and it joins when taken and within 1..count.
std::vector<std::vector<int>> PlainConnectedZones(Mesh& mesh, unsigned char activeOnly) {
  const int count = Count(mesh);
  std::set<int> claimed;
  std::vector<std::vector<int>> zones;
  for (int t = 1; t <= count; ++t) {
    if (!claimed.insert(t).second || !Taken(mesh, t, activeOnly)) continue;
    std::vector<int> zone{t};
    for (std::size_t i = 0; i < zone.size(); ++i) {
      int v[3], n[3];
      unsigned char o = 0;
      mesh.GetTriangle(zone[i], v, n, o);
      for (const int u : n) {
        if (u == 0 || claimed.count(u) != 0) continue;
        const bool inRange = u >= 1 && u <= count;
        if (inRange) claimed.insert(u);
        if (Taken(mesh, u, activeOnly) && inRange) zone.push_back(u);
      }
    }
    zones.push_back(zone);
  }
  return zones;
}

// Oriented zones: records byte, component, size, seed. Within a component, seeds are taken
// in the order met; a neighbour that is not taken is claimed, one of the zone's byte joins
// and is claimed, one of another byte waits as a later seed.
std::vector<int> PlainOrientedZones(Mesh& mesh, unsigned char activeOnly) {
  const int count = Count(mesh);
  std::set<int> claimed;
  std::vector<int> records;
  int component = 0;
  for (int t = 1; t <= count; ++t) {
    if (claimed.count(t) != 0 || !Taken(mesh, t, activeOnly)) continue;
    ++component;
    std::vector<int> pending{t};
    for (std::size_t p = 0; p < pending.size(); ++p) {
      const int s = pending[p];
      if (!claimed.insert(s).second || !Taken(mesh, s, activeOnly)) continue;
      int v[3], n[3];
      unsigned char byte = 0;
      mesh.GetTriangle(s, v, n, byte);
      std::vector<int> zone{s};
      for (std::size_t i = 0; i < zone.size(); ++i) {
        unsigned char o = 0;
        mesh.GetTriangle(zone[i], v, n, o);
        for (const int u : n) {
          if (u == 0 || claimed.count(u) != 0) continue;
          const bool inRange = u >= 1 && u <= count;
          if (!Taken(mesh, u, activeOnly)) {
            if (inRange) claimed.insert(u);
            continue;
          }
          if (!inRange) continue;
          int uv[3], un[3];
          unsigned char ub = 0;
          mesh.GetTriangle(u, uv, un, ub);
          if (ub == byte) {
            claimed.insert(u);
            zone.push_back(u);
          } else {
            pending.push_back(u);
          }
        }
      }
      records.insert(records.end(), {byte, component, static_cast<int>(zone.size()), s});
    }
  }
  return records;
}

// The array handed out, released.
std::vector<int> Take(int* array, int ints) {
  std::vector<int> out(array, array + (ints > 0 ? ints : 0));
  delete[] array;
  return out;
}

reliability::HostileMesh RandomMesh(unsigned seed) {
  std::mt19937 rng(seed);
  auto chance = [&rng](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
  reliability::HostileMesh m;
  const int nv = 4 + static_cast<int>(rng() % 12);
  const int nt = 1 + static_cast<int>(rng() % 40);
  m.points.assign(static_cast<std::size_t>(nv), {0.0, 0.0, 0.0});
  for (int t = 0; t < nt; ++t) {
    HandTriangle tri;
    for (int& v : tri.v) v = 1 + static_cast<int>(rng() % static_cast<unsigned>(nv));
    tri.valid = chance(0.9);
    tri.active = chance(0.8);
    tri.orientation = static_cast<unsigned char>(rng() % 3);
    m.triangles.push_back(tri);
  }
  m.Relink();
  const int strays[] = {-1, nt + 1, nt + 4, INT_MAX, INT_MIN};
  for (std::size_t t = 0; t < m.triangles.size(); ++t) {
    for (int& n : m.triangles[t].n) {
      if (!chance(0.2)) continue;
      const int pick = static_cast<int>(rng() % 4);
      if (pick == 0) n = static_cast<int>(t) + 1;  // to itself
      if (pick == 1) n = strays[rng() % 5];
      if (pick >= 2) n = 1 + static_cast<int>(rng() % static_cast<unsigned>(nt));  // one-sided
    }
  }
  if (chance(0.2)) {
    m.validOutOfRange = true;  // ids outside the triangles answer valid, with these links
    for (int& n : m.strayNeighbours) n = static_cast<int>(rng() % static_cast<unsigned>(nt + 2));
  }
  if (chance(0.15)) m.triangleCount = nt - 1 - static_cast<int>(rng() % 3);
  return m;
}

TEST(ZoneScans, AgreeWithThePlainReadingOnBrokenMeshes) {
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    reliability::HostileMesh mesh = RandomMesh(seed);
    VexCldMeshCleaner cleaner(&mesh);
    for (unsigned char activeOnly : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << " activeOnly " << int(activeOnly));
      const auto plain = PlainConnectedZones(mesh, activeOnly);
      std::vector<int> counted;
      std::vector<int> listed;
      int number = 0;
      for (const auto& zone : plain) {
        counted.insert(counted.end(), {0, 0, static_cast<int>(zone.size()), zone.front()});
        listed.insert(listed.end(), {0, ++number, static_cast<int>(zone.size())});
        listed.insert(listed.end(), zone.begin(), zone.end());
      }
      int* array = nullptr;
      const int records = cleaner.GetConnectedZones(array, activeOnly);
      ASSERT_EQ(Take(array, 4 * records), counted);
      int zoneCount = -1;
      array = nullptr;
      cleaner.GetConnectedZones(array, zoneCount, activeOnly);
      ASSERT_EQ(zoneCount, number);
      std::vector<int> got;  // read record by record, by the sizes the records give
      for (int z = 0, at = 0; z < zoneCount; ++z) {
        const int size = array[at + 2];
        got.insert(got.end(), array + at, array + at + 3 + size);
        at += 3 + size;
      }
      delete[] array;
      ASSERT_EQ(got, listed);
      array = nullptr;
      const int oriented = cleaner.GetOrientedZones(array, activeOnly);
      ASSERT_EQ(Take(array, 4 * oriented), PlainOrientedZones(mesh, activeOnly));
    }
  }
}

}  // namespace
