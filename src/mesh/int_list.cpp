// VexCldIntList: the paged list of ints.
#include <cstring>

#include <VexCldMeshCleaner>
#include <VexFoundation/VexKelMemory.h>

namespace {
constexpr unsigned char kPool = 120;
constexpr std::uint32_t kTableStep = 100;

std::uint32_t Log2(std::uint32_t powerOfTwo) {
  std::uint32_t shift = 0;
  while ((1u << shift) < powerOfTwo) ++shift;
  return shift;
}

int** BookTable(std::uint32_t entries) {
  auto** table = static_cast<int**>(VexKelemBook(entries * sizeof(int*), kPool));
  std::memset(table, 0, entries * sizeof(int*));
  return table;
}
}  // namespace

VexCldIntList::VexCldIntList(unsigned int pageSize)
    : _pageSize(pageSize),
      _tableInitial(kTableStep),
      _tableGrowth(kTableStep),
      _pageShift(Log2(pageSize)),
      _pageMask(pageSize - 1u),
      _count(0),
      _tableLength(0),
      _table(nullptr) {}

VexCldIntList::~VexCldIntList() { Clear(); }

int VexCldIntList::Append(const int& value) {
  if (_table == nullptr) {
    Clear();
    _table = BookTable(_tableInitial);
    _tableLength = _tableInitial;
  }
  const std::uint32_t page = static_cast<std::uint32_t>(_count) >> _pageShift;
  while (page >= _tableLength) {
    // Only the table of pointers is copied; the pages never move.
    int** grown = BookTable(_tableLength + _tableGrowth);
    std::memcpy(grown, _table, _tableLength * sizeof(int*));
    VexKelemClear(_table, kPool);
    _table = grown;
    _tableLength += _tableGrowth;
  }
  if (_table[page] == nullptr) {
    _table[page] = static_cast<int*>(VexKelemBook(_pageSize * sizeof(int), kPool));
    std::memset(_table[page], 0, _pageSize * sizeof(int));
  }
  _table[page][static_cast<std::uint32_t>(_count) & _pageMask] = value;
  return ++_count;
}

unsigned char VexCldIntList::Clear() {
  if (_table != nullptr) {
    for (std::uint32_t p = _tableLength; p-- > 0;) {
      if (_table[p] != nullptr) VexKelemClear(_table[p], kPool);
    }
    VexKelemClear(_table, kPool);
    _table = nullptr;
  }
  _count = 0;
  _tableLength = 0;
  return 1;
}

std::uint64_t VexCldIntList::GetDynamicMemoryBytes() const {
  std::uint64_t bytes = static_cast<std::uint64_t>(_tableLength) * 8u;
  for (std::uint32_t p = 0; p < _tableLength; ++p) {
    if (_table[p] != nullptr) bytes += static_cast<std::uint64_t>(_pageSize) * 4u;
  }
  return bytes;
}
