// The weld of a point array within a distance. Space is cut across x into slabs, and each
// slab is welded on a thread of its own as if it held all the points: one pass in index
// order decides which of its points are representatives, filing each in the slab's hash
// table of grid cells, and a second finds for every other point the nearest representative
// before it. Then one pass in index order over all the points measures again, against every
// slab's table, the points whose answer may differ from their slab's: those whose cells
// reach out of it, and those near a point whose standing changed. With one slab that pass
// has nothing to do.
//
// The grid: along each axis a non-decreasing map from a coordinate to a cell number. Any
// point within reach of p then lies in the cells numbered from that of (p - reach) to that
// of (p + reach) on every axis, whatever the rounding of the map, as long as the reach bounds
// the distance test from above. That is the whole correctness argument; the cell edge only
// decides how many cells a look-up visits.
#include "VexCldCommon/tolerance_weld.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "VexCldCommon/equal_points.h"
#include "VexCldCommon/point_weld.h"
#include "VexCldCommon/threads.h"

namespace vexcld::common {

namespace {

// Points per thread below which another thread costs more than it saves.
constexpr std::size_t kMinPointsPerThread = 1 << 15;
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
constexpr double kMax = std::numeric_limits<double>::max();

bool IsFinite(const double p[3]) {
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// Cell numbers along one axis, cells of edge `edge`: floor(x / edge) up to 2^52 cells from
// the origin, where that quotient stops telling neighbouring doubles apart; beyond, one cell
// per double, numbered on from there by the double's bits. Non-decreasing in x, and within
// 2^63 for every finite x.
class VexCldAxisCells {
 public:
  explicit VexCldAxisCells(double edge) : _edge(edge), _far(std::ldexp(edge, 52)) {
    if (std::isfinite(_far)) {
      _farBits = std::bit_cast<std::uint64_t>(_far);
      _lastNear = static_cast<std::int64_t>(std::floor(std::nextafter(_far, 0.0) / _edge));
    }
  }

  // x finite.
  std::int64_t operator()(double x) const {
    const double size = std::fabs(x);
    if (size < _far) {
      // floor of a quotient below 2^52 in size, without a call.
      const double q = x / _edge;
      const auto t = static_cast<std::int64_t>(q);
      return t - (static_cast<double>(t) > q);
    }
    const std::int64_t beyond =
        _lastNear + 1 + static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(size) - _farBits);
    return x < 0.0 ? -beyond : beyond;
  }

 private:
  double _edge;
  double _far;  // infinite when no finite double lies beyond
  std::uint64_t _farBits = 0;
  std::int64_t _lastNear = 0;
};

std::uint64_t CellHash(std::int64_t x, std::int64_t y, std::int64_t z) {
  std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull;
  h ^= detail::Rotate(static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full, 21);
  h ^= detail::Rotate(static_cast<std::uint64_t>(z) * 0x165667B19E3779F9ull, 42);
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return h | 1u;  // 0 marks an empty slot
}

// The representatives of each cell, as a chain through `next` from the cell's newest one.
// Cells are told apart by their 64-bit hash only: two cells of one hash share a chain, which
// merely adds candidates to a look-up, each checked by the distance test anyway.
class VexCldCellTable {
 public:
  explicit VexCldCellTable(std::uint32_t* next) : _next(next) { Resize(kMinSlots); }

  // The newest representative of the cell of hash `hash`, kNone when there is none.
  std::uint32_t Head(std::uint64_t hash) const {
    for (std::size_t slot = hash >> _shift;; slot = (slot + 1) & _mask) {
      const Slot& s = _slots[slot];
      if (s.hash == hash) return s.head;
      if (s.hash == 0) return kNone;
    }
  }

  std::uint32_t Next(std::uint32_t representative) const { return _next[representative]; }

  void Prefetch(std::uint64_t hash) const {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(&_slots[hash >> _shift]);
#else
    (void)hash;
#endif
  }

  // Takes `representative`, filed under `hash`, out of its cell's chain.
  void Remove(std::uint64_t hash, std::uint32_t representative) {
    std::size_t slot = hash >> _shift;
    while (_slots[slot].hash != hash) slot = (slot + 1) & _mask;
    std::uint32_t* link = &_slots[slot].head;
    while (*link != representative) link = &_next[*link];
    *link = _next[representative];
  }

  void Add(std::uint64_t hash, std::uint32_t representative) {
    std::size_t slot = hash >> _shift;
    while (_slots[slot].hash != 0 && _slots[slot].hash != hash) slot = (slot + 1) & _mask;
    Slot& s = _slots[slot];
    if (s.hash == hash) {
      _next[representative] = s.head;
      s.head = representative;
      return;
    }
    _next[representative] = kNone;
    s = Slot{hash, representative};
    if (2 * ++_filled > _slots.size()) Grow();
  }

 private:
  static constexpr std::size_t kMinSlots = 1024;
  struct Slot {
    std::uint64_t hash;
    std::uint32_t head;
  };

  void Resize(std::size_t slots) {
    _slots.assign(slots, Slot{0, kNone});
    _mask = slots - 1;
    _shift = 64 - std::countr_zero(slots);
  }

  void Grow() {
    std::vector<Slot> old;
    old.swap(_slots);
    Resize(2 * old.size());
    for (const Slot& s : old) {
      if (s.hash == 0) continue;
      std::size_t slot = s.hash >> _shift;
      while (_slots[slot].hash != 0) slot = (slot + 1) & _mask;
      _slots[slot] = s;
    }
  }

  std::uint32_t* _next;
  std::vector<Slot> _slots;
  std::size_t _filled = 0;
  std::size_t _mask = 0;
  int _shift = 64;
};

// The distance test and the measure "nearest" compares.
class VexCldReach {
 public:
  explicit VexCldReach(double eps) {
    int exponent = 0;
    std::frexp(eps, &exponent);
    _scale = std::ldexp(1.0, std::clamp(-exponent, -1000, 1000));
    const double scaled = eps * _scale;
    _limit = scaled * scaled;
    // Above every coordinate difference that passes the test, whatever its rounding.
    _bound = std::nextafter(eps * (1.0 + 0x1p-40), std::numeric_limits<double>::infinity());
  }

  double Gap(const double a[3], const double b[3]) const {
    const double dx = (b[0] - a[0]) * _scale;
    const double dy = (b[1] - a[1]) * _scale;
    const double dz = (b[2] - a[2]) * _scale;
    return dx * dx + dy * dy + dz * dz;
  }

  bool Within(double gap) const { return gap <= _limit; }

  // Within 0.45 eps: every other representative is then more than 0.55 eps away.
  bool Close(double gap) const { return gap <= 0.2025 * _limit; }

  // The least and greatest coordinate a point passing the test with coordinate x can have.
  double Low(double x) const {
    return std::max(std::nextafter(x - _bound, -std::numeric_limits<double>::infinity()), -kMax);
  }
  double High(double x) const {
    return std::min(std::nextafter(x + _bound, std::numeric_limits<double>::infinity()), kMax);
  }

 private:
  double _scale;
  double _limit;
  double _bound;
};

// The cells a point within reach of p can lie in: numbers low to high on each axis.
struct VexCldBlock {
  std::int64_t low[3];
  std::int64_t high[3];

  // Calls visit(x, y, z) for each cell until it returns true; returns whether it did.
  template <typename Body>
  bool Visit(Body&& visit) const {
    for (std::int64_t x = low[0]; x <= high[0]; ++x) {
      for (std::int64_t y = low[1]; y <= high[1]; ++y) {
        for (std::int64_t z = low[2]; z <= high[2]; ++z) {
          if (visit(x, y, z)) return true;
        }
      }
    }
    return false;
  }
};

class VexCldGrid {
 public:
  explicit VexCldGrid(double eps) : _reach(eps), _cells(std::min(2 * eps, kMax)) {}

  const VexCldReach& Reach() const { return _reach; }

  std::int64_t Cell(double x) const { return _cells(x); }

  std::uint64_t OwnCell(const double p[3]) const {
    return CellHash(_cells(p[0]), _cells(p[1]), _cells(p[2]));
  }

  VexCldBlock BlockAround(const double p[3]) const {
    VexCldBlock block;
    for (int axis = 0; axis < 3; ++axis) {
      block.low[axis] = _cells(_reach.Low(p[axis]));
      block.high[axis] = _cells(_reach.High(p[axis]));
    }
    return block;
  }

  // Calls visit(hash) for the cells of BlockAround(p), p's own cell (of hash `own`) first,
  // until visit returns true; returns whether it did. prefetch(hash) is called for the
  // other cells before the first of them is visited, so that their misses overlap.
  template <typename Prefetch, typename Visit>
  bool VisitAround(const double p[3], std::uint64_t own, Prefetch&& prefetch,
                   Visit&& visit) const {
    if (visit(own)) return true;
    const std::int64_t at[3] = {_cells(p[0]), _cells(p[1]), _cells(p[2])};
    const VexCldBlock block = BlockAround(p);
    block.Visit([&](std::int64_t x, std::int64_t y, std::int64_t z) {
      prefetch(CellHash(x, y, z));
      return false;
    });
    return block.Visit([&](std::int64_t x, std::int64_t y, std::int64_t z) {
      return !(x == at[0] && y == at[1] && z == at[2]) && visit(CellHash(x, y, z));
    });
  }

 private:
  VexCldReach _reach;
  VexCldAxisCells _cells;
};

// The space cut across x into slabs, each a run of cell numbers along x, welded on threads
// of their own as if the others were not there; then one pass in index order corrects what
// the others change. A point is on a border when its block reaches out of its slab.
class VexCldSlabs {
 public:
  static constexpr std::uint16_t kBorder = 0x8000;
  static constexpr std::uint16_t kSlabBits = 0x7fff;
  static constexpr std::size_t kMaxCount = kSlabBits + 1;

  // Slabs of about as many points each, cut at cells drawn from an even sample of them.
  VexCldSlabs(const double* xyz, std::size_t count, std::size_t slabs, const VexCldGrid& grid) {
    _start.push_back(std::numeric_limits<std::int64_t>::min());
    if (slabs < 2) return;
    std::vector<std::int64_t> sample;
    const std::size_t step = std::max<std::size_t>(1, count / (std::size_t{256} * slabs));
    for (std::size_t v = 0; v < count; v += step) {
      if (IsFinite(&xyz[3 * v])) sample.push_back(grid.Cell(xyz[3 * v]));
    }
    std::sort(sample.begin(), sample.end());
    for (std::size_t s = 1; s < slabs && !sample.empty(); ++s) {
      _start.push_back(sample[s * sample.size() / slabs]);
    }
  }

  std::size_t Count() const { return _start.size(); }

  std::size_t SlabOf(std::int64_t cell) const {
    return static_cast<std::size_t>(std::upper_bound(_start.begin(), _start.end(), cell) -
                                    _start.begin()) - 1;
  }

  // The slab of a finite point, with kBorder when its block reaches out of it.
  std::uint16_t Place(const double p[3], const VexCldGrid& grid) const {
    if (Count() == 1) return 0;
    const std::size_t slab = SlabOf(grid.Cell(p[0]));
    const VexCldReach& reach = grid.Reach();
    const bool border = grid.Cell(reach.Low(p[0])) < _start[slab] ||
                        (slab + 1 < Count() && grid.Cell(reach.High(p[0])) >= _start[slab + 1]);
    return static_cast<std::uint16_t>(slab | (border ? kBorder : 0u));
  }

 private:
  std::vector<std::int64_t> _start;  // the first cell number of each slab
};

// What the passes share: the points, the own cell and place of each, the grid.
struct VexCldWeldInput {
  const double* xyz;
  std::size_t count;
  const std::uint64_t* ownCell;  // of each finite point
  const std::uint16_t* place;    // VexCldSlabs::Place of each finite point, 0 for the others
  const VexCldGrid& grid;

  const double* Point(std::size_t v) const { return &xyz[3 * v]; }
  std::size_t SlabOf(std::size_t v) const { return place[v] & VexCldSlabs::kSlabBits; }
};

// Decides, in index order, which points of slab `slab` are representatives: representative[v]
// = v for those, and for each other point a representative within reach of it, as if the
// slab's points were all there are. Also takes the points that are not finite when slab is 0.
void ChooseRepresentatives(const VexCldWeldInput& in, std::size_t slab, VexCldCellTable& table,
                           std::uint32_t* representative) {
  const VexCldReach& reach = in.grid.Reach();
  const auto prefetch = [&](std::uint64_t cell) { table.Prefetch(cell); };
  // The own cell of a point is fetched while the points before it are taken: the slots
  // are scattered over the table.
  constexpr std::size_t kAhead = 16;
  for (std::size_t v = 0; v < in.count; ++v) {
    if (v + kAhead < in.count && in.SlabOf(v + kAhead) == slab) {
      table.Prefetch(in.ownCell[v + kAhead]);
    }
    if (in.SlabOf(v) != slab) continue;
    const double* p = in.Point(v);
    const auto index = static_cast<std::uint32_t>(v);
    representative[v] = index;
    if (!IsFinite(p)) continue;
    const bool joined = in.grid.VisitAround(p, in.ownCell[v], prefetch, [&](std::uint64_t cell) {
      for (std::uint32_t r = table.Head(cell); r != kNone; r = table.Next(r)) {
        if (reach.Within(reach.Gap(p, in.Point(r)))) {
          representative[v] = r;
          return true;
        }
      }
      return false;
    });
    if (!joined) table.Add(in.ownCell[v], index);
  }
}

// Replaces the representative found for each joined point of slab `slab` by the nearest one
// before it in the slab.
void JoinNearest(const VexCldWeldInput& in, std::size_t slab, const VexCldCellTable& table,
                 std::uint32_t* representative) {
  const VexCldReach& reach = in.grid.Reach();
  const auto prefetch = [&](std::uint64_t cell) { table.Prefetch(cell); };
  for (std::size_t v = 0; v < in.count; ++v) {
    if (in.SlabOf(v) != slab) continue;  // other slabs' entries are being written
    const std::uint32_t found = representative[v];
    if (found == v) continue;
    const double* p = in.Point(v);
    std::uint32_t best = found;
    double bestGap = reach.Gap(p, in.Point(found));
    // Representatives are more than eps apart, so one within eps / 2 of the point is nearer
    // than any other; the margin below is far above the rounding of the gaps.
    if (reach.Close(bestGap)) continue;
    in.grid.VisitAround(p, in.ownCell[v], prefetch, [&](std::uint64_t cell) {
      for (std::uint32_t r = table.Head(cell); r != kNone; r = table.Next(r)) {
        if (r >= v) continue;
        const double gap = reach.Gap(p, in.Point(r));
        if (reach.Within(gap) && (gap < bestGap || (gap == bestGap && r < best))) {
          best = r;
          bestGap = gap;
        }
      }
      return false;
    });
    representative[v] = best;
  }
}

// The pass in index order over the slabs' answers. A point's answer can differ from its
// slab's only when its block reaches out of the slab, or when a point before it in its block
// turned out a representative, or not one, against its slab's answer: such points are
// measured again against every slab's representatives before them, and a point whose
// standing changes is filed in, or taken out of, its slab's table, its cell marked.
void CorrectAcrossSlabs(const VexCldWeldInput& in, const VexCldSlabs& slabs,
                        std::vector<VexCldCellTable>& tables, std::uint32_t* representative) {
  const VexCldReach& reach = in.grid.Reach();
  std::unordered_set<std::uint64_t> marked;  // hashes of the cells marked
  // Per slab, the least and greatest cell number along x of its marked cells.
  struct Span {
    std::int64_t low = std::numeric_limits<std::int64_t>::max();
    std::int64_t high = std::numeric_limits<std::int64_t>::min();
  };
  std::vector<Span> markedAlongX(slabs.Count());
  for (std::size_t v = 0; v < in.count; ++v) {
    const double* p = in.Point(v);
    if (!IsFinite(p)) continue;
    const std::size_t slab = in.SlabOf(v);
    const bool border = (in.place[v] & VexCldSlabs::kBorder) != 0;
    const Span& span = markedAlongX[slab];
    if (!border && span.low > span.high) continue;
    const VexCldBlock block = in.grid.BlockAround(p);
    if (!border) {
      if (block.high[0] < span.low || block.low[0] > span.high) continue;
      const bool touched = block.Visit([&](std::int64_t x, std::int64_t y, std::int64_t z) {
        return marked.count(CellHash(x, y, z)) != 0;
      });
      if (!touched) continue;
    }
    std::uint32_t best = kNone;
    double bestGap = 0.0;
    block.Visit([&](std::int64_t x, std::int64_t y, std::int64_t z) {
      const VexCldCellTable& table = tables[slabs.SlabOf(x)];
      for (std::uint32_t r = table.Head(CellHash(x, y, z)); r != kNone; r = table.Next(r)) {
        if (r >= v) continue;
        const double gap = reach.Gap(p, in.Point(r));
        if (reach.Within(gap) && (best == kNone || gap < bestGap || (gap == bestGap && r < best))) {
          best = r;
          bestGap = gap;
        }
      }
      return false;
    });
    const auto index = static_cast<std::uint32_t>(v);
    const bool wasRepresentative = representative[v] == index;
    representative[v] = best == kNone ? index : best;
    if (wasRepresentative == (best == kNone)) continue;
    if (best == kNone) {
      tables[slab].Add(in.ownCell[v], index);
    } else {
      tables[slab].Remove(in.ownCell[v], index);
    }
    marked.insert(in.ownCell[v]);
    const std::int64_t x = in.grid.Cell(p[0]);
    markedAlongX[slab].low = std::min(markedAlongX[slab].low, x);
    markedAlongX[slab].high = std::max(markedAlongX[slab].high, x);
  }
}

}  // namespace

std::unique_ptr<std::uint32_t[]> WeldPointsWithin(const double* xyz, std::size_t count,
                                                  double eps, unsigned int threads) {
  if (!(eps >= 0.0) || !std::isfinite(eps)) {
    throw std::invalid_argument("the weld distance must be finite and not negative");
  }
  if (eps == 0.0) return WeldPoints(xyz, count, threads);
  if (count > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("too many points to weld");
  }
  std::unique_ptr<std::uint32_t[]> representative(new std::uint32_t[count]);
  if (count == 0) return representative;
  const VexCldGrid grid(eps);
  const std::size_t threadCount = std::min<std::size_t>(
      VexCldSlabs::kMaxCount,
      std::max<std::size_t>(1, std::min<std::size_t>(threads, count / kMinPointsPerThread)));
  const VexCldSlabs slabs(xyz, count, threadCount, grid);
  std::unique_ptr<std::uint64_t[]> ownCell(new std::uint64_t[count]);
  std::unique_ptr<std::uint16_t[]> place(new std::uint16_t[count]);
  RunOnSlices(threadCount, count, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t v = begin; v < end; ++v) {
      const double* p = &xyz[3 * v];
      const bool finite = IsFinite(p);
      ownCell[v] = finite ? grid.OwnCell(p) : 0;
      place[v] = finite ? slabs.Place(p, grid) : 0;
    }
  });
  const VexCldWeldInput in{xyz, count, ownCell.get(), place.get(), grid};
  std::unique_ptr<std::uint32_t[]> next(new std::uint32_t[count]);
  std::vector<VexCldCellTable> tables;
  tables.reserve(slabs.Count());
  for (std::size_t s = 0; s < slabs.Count(); ++s) tables.emplace_back(next.get());
  RunOnThreads(slabs.Count(), [&](std::size_t s) {
    ChooseRepresentatives(in, s, tables[s], representative.get());
    JoinNearest(in, s, tables[s], representative.get());
  });
  if (slabs.Count() > 1) CorrectAcrossSlabs(in, slabs, tables, representative.get());
  return representative;
}

}  // namespace vexcld::common
