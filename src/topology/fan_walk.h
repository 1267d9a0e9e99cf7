// The fan walk around a vertex over neighbour links: whether the triangles of a vertex star
// form more than one fan. Triangles are read through read(t, scratch), which returns what
// GetTriangle(t) answers, either filled into scratch or held elsewhere.
#ifndef VEXCLD_SRC_TOPOLOGY_FAN_WALK_H
#define VEXCLD_SRC_TOPOLOGY_FAN_WALK_H

#include "../mesh/visiting_rule.h"

namespace vexcld {

// One triangle of the walk as the mesh reported it.
struct FanTriangle {
  int id = 0;
  int vertices[3] = {0, 0, 0};
  int neighbours[3] = {0, 0, 0};
};

// Reads t from the mesh into triangle, outputs cleared first as every reader does.
inline const FanTriangle& ReadFanTriangle(Mesh& mesh, int t, FanTriangle& triangle) {
  triangle = FanTriangle();
  unsigned char orientation = 0;
  triangle.id = t;
  mesh.GetTriangle(t, triangle.vertices, triangle.neighbours, orientation);
  return triangle;
}

namespace fan {

// Whether the walk can step from cur into its neighbour next across the edge that joins v
// and other, whichever way next runs through that edge. On success other becomes the vertex
// that the next edge of next joins to v, and edge that edge. False when next lists no
// matching edge back to cur.
inline bool CrossInto(int v, const FanTriangle& cur, const FanTriangle& next, int& other,
                      int& edge) {
  int r = 0;
  bool leads = false;
  for (; r < 3; ++r) {
    if (next.neighbours[r] != cur.id) continue;
    const int from = next.vertices[r];
    const int to = next.vertices[(r + 1) % 3];
    if (from == v && to == other) {
      leads = true;
      break;
    }
    if (from == other && to == v) break;
  }
  if (r == 3) return false;
  const int opposite = next.vertices[(r + 2) % 3];
  if (opposite != v) {
    other = opposite;
    edge = leads ? (r + 2) % 3 : (r + 1) % 3;
  } else {
    // next holds v twice: leave through its other edge between v and other
    edge = leads ? (r + 1) % 3 : (r + 2) % 3;
  }
  return true;
}

// What one direction of the walk ends in: an answer (0 or 1), or, going forward, a free edge.
constexpr int kFreeEdgeAhead = -1;

// Walks from first across `edge` (which joins v and other) until a free edge, a return to
// the first triangle, broken links, or more crossings than the star has triangles. The count
// of triangles reached goes on across both directions, which bounds the whole walk by
// starCount + 1 crossings.
template <typename Read>
int WalkFan(Read& read, int v, const FanTriangle& first, int other, int edge, bool forward,
            long long& reached, long long starCount) {
  // Two buffers take turns as the current triangle and the next, so no triangle is copied.
  FanTriangle buffers[2];
  const FanTriangle* cur = &first;
  for (int turn = 0;; turn ^= 1) {
    const int nb = cur->neighbours[edge];
    if (nb == 0) return forward ? kFreeEdgeAhead : (reached != starCount ? 1 : 0);
    if (nb == cur->id) return 0;
    if (nb == first.id) return forward && reached != starCount ? 1 : 0;
    const FanTriangle& next = read(nb, buffers[turn]);
    if (!CrossInto(v, *cur, next, other, edge)) return 0;
    cur = &next;
    if (++reached > starCount) return 1;
  }
}

}  // namespace fan

// 1 when the walk from the star's first triangle, both ways around v, reaches other than the
// starCount triangles of the star; 0 otherwise. Each triangle read is kept for the next step,
// so a crossing reads one triangle.
template <typename Read>
unsigned char IsPinchedStar(Read& read, int v, const int* star, int starCount) {
  FanTriangle scratch;
  const FanTriangle& first = read(star[0], scratch);
  int p = 0;  // a first triangle without v (a broken star) starts at corner 0
  while (p < 3 && first.vertices[p] != v) ++p;
  if (p == 3) p = 0;
  const int b = first.vertices[(p + 1) % 3];
  const int a = first.vertices[(p + 2) % 3];
  long long reached = 1;
  const int forward = fan::WalkFan(read, v, first, b, p, true, reached, starCount);
  if (forward != fan::kFreeEdgeAhead) return static_cast<unsigned char>(forward);
  return static_cast<unsigned char>(
      fan::WalkFan(read, v, first, a, (p + 2) % 3, false, reached, starCount));
}

}  // namespace vexcld

#endif
