// Deflate as RFC 1951 lays it out: the input becomes literals and (length, distance) matches
// found through a hash of the next three bytes; every block of matches and literals is sent
// with Huffman codes built from its own counts, limited to the code lengths deflate allows.
#include "deflate.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <queue>
#include <vector>

namespace vexcld::tool {

namespace {

// Both the reach of a match and the size of the ring of chain links in DeflateRaw. A ring smaller
// than the reach would lose links still in use.
constexpr int kWindow = 32768;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr int kChainLimit = 16;         // candidates tried per position
// Each block carries its own code tables, so smaller blocks would follow the data more closely but
// spend more bits on tables.
constexpr std::size_t kBlockTokens = 1 << 16;
constexpr int kHashBits = 16;

// Entry i is the shortest length of symbol 257 + i, and the extra bits of the same entry say how
// far above it the length lies.
constexpr int kLengthBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                                 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                  3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistanceBase[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129,
                                   193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097,
                                   6145, 8193, 12289, 16385, 24577};
constexpr int kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The lengths of the length code are sent in this order, which lets WriteBlock cut off zeros at
// the end.
constexpr int kCodeOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A literal (distance 0) or a match.
struct Token {
  std::uint16_t length;    // the literal byte, or the match length
  std::uint16_t distance;
};

// Packs bit fields into bytes, the lowest bit first.
class BitWriter {
 public:
  // bits must have nothing set at or above count, or it would spill into the next field. At most 7
  // bits wait between calls, so the 64-bit buffer has room for a full 32-bit value.
  void Put(std::uint32_t bits, int count) {
    _buffer |= static_cast<std::uint64_t>(bits) << _count;
    _count += count;
    while (_count >= 8) {
      _out.push_back(static_cast<char>(_buffer & 0xFF));
      _buffer >>= 8;
      _count -= 8;
    }
  }
  // Fills the last byte with zero bits and moves the bytes out, so the writer is finished after
  // this.
  std::string Finish() {
    if (_count > 0) _out.push_back(static_cast<char>(_buffer & 0xFF));
    _buffer = 0;
    _count = 0;
    return std::move(_out);
  }

 private:
  std::string _out;
  std::uint64_t _buffer = 0;
  int _count = 0;
};

// Code lengths of at most limit bits for the counts; symbols with count 0 get none. At least
// two symbols get a code, so that every code is complete.
std::vector<int> CodeLengths(std::vector<std::uint64_t> counts, int limit) {
  // With fewer than two symbols in use, the first unused ones get a count of 1. A block without
  // matches thus still has a valid distance code.
  int used = 0;
  for (const std::uint64_t count : counts) used += count > 0 ? 1 : 0;
  for (std::size_t s = 0; used < 2 && s < counts.size(); ++s) {
    if (counts[s] == 0) {
      counts[s] = 1;
      ++used;
    }
  }
  for (;;) {
    // Huffman's merging; a node's parent gives each leaf its depth.
    using Node = std::pair<std::uint64_t, int>;
    // The smallest count is on top; equal counts go by node number, which makes the result the
    // same on each run.
    std::priority_queue<Node, std::vector<Node>, std::greater<>> queue;
    // Nodes below counts.size() are the symbols themselves; joined nodes are appended after them,
    // and -1 marks a root.
    std::vector<int> parent(counts.size(), -1);
    for (std::size_t s = 0; s < counts.size(); ++s) {
      if (counts[s] > 0) queue.push({counts[s], static_cast<int>(s)});
    }
    // Counts 1, 1 and 2 join as 1 + 1 = 2, then 2 + 2 = 4, which gives depths 2, 2 and 1.
    while (queue.size() > 1) {
      const Node a = queue.top();
      queue.pop();
      const Node b = queue.top();
      queue.pop();
      parent.push_back(-1);
      const int joined = static_cast<int>(parent.size()) - 1;
      parent[static_cast<std::size_t>(a.second)] = joined;
      parent[static_cast<std::size_t>(b.second)] = joined;
      queue.push({a.first + b.first, joined});
    }
    std::vector<int> lengths(counts.size(), 0);
    int longest = 0;
    for (std::size_t s = 0; s < counts.size(); ++s) {
      if (counts[s] == 0) continue;
      int depth = 0;
      for (int node = static_cast<int>(s); parent[static_cast<std::size_t>(node)] >= 0;
           node = parent[static_cast<std::size_t>(node)]) {
        ++depth;
      }
      lengths[s] = depth;
      longest = std::max(longest, depth);
    }
    if (longest <= limit) return lengths;
    // Too deep: flatten the counts and build again.
    for (std::uint64_t& count : counts) {
      // The low bit keeps a used symbol from dropping to 0. Repeated halving brings the counts to
      // 1, where the tree is balanced: 286 symbols then need at most 9 bits, so the loop ends for
      // the limits used here.
      if (count > 0) count = (count >> 1) | 1;
    }
  }
}

// The canonical codes of the lengths, bit-reversed for the LSB-first stream.
std::vector<std::uint32_t> Codes(const std::vector<int>& lengths) {
  std::array<int, 16> perLength{};
  for (const int length : lengths) ++perLength[static_cast<std::size_t>(length)];
  // Symbols without a code must not shift the first code of length 1.
  perLength[0] = 0;
  std::array<std::uint32_t, 16> next{};
  std::uint32_t code = 0;
  for (int length = 1; length < 16; ++length) {
    // For lengths 1, 2, 2 the first codes are 0 for one bit and (0 + 1) << 1 = 2 for two bits, so
    // the symbols get 0, 10 and 11.
    code = (code + static_cast<std::uint32_t>(perLength[static_cast<std::size_t>(length - 1)])) << 1;
    next[static_cast<std::size_t>(length)] = code;
  }
  std::vector<std::uint32_t> codes(lengths.size(), 0);
  for (std::size_t s = 0; s < lengths.size(); ++s) {
    const int length = lengths[s];
    if (length == 0) continue;
    const std::uint32_t value = next[static_cast<std::size_t>(length)]++;
    std::uint32_t reversed = 0;
    for (int bit = 0; bit < length; ++bit) reversed |= ((value >> bit) & 1u) << (length - 1 - bit);
    codes[s] = reversed;
  }
  return codes;
}

// Length 14 gives index 9, whose base is 13. length must be at least 3, or the search would run
// off the front of the table.
int LengthSymbol(int length) {
  int symbol = 28;
  while (kLengthBase[symbol] > length) --symbol;
  return symbol;
}

// Distance 100 gives index 13, whose base is 97. distance must be at least 1 for the search to
// stop.
int DistanceSymbol(int distance) {
  int symbol = 29;
  while (kDistanceBase[symbol] > distance) --symbol;
  return symbol;
}

// Goes over the tokens twice: once to count symbols and build the codes, then to write them. The
// header in between gives the decoder the code lengths, from which it rebuilds the same codes.
void WriteBlock(BitWriter& out, const std::vector<Token>& tokens, bool last) {
  std::vector<std::uint64_t> literalCounts(286, 0), distanceCounts(30, 0);
  for (const Token& token : tokens) {
    if (token.distance == 0) {
      ++literalCounts[token.length];
    } else {
      ++literalCounts[static_cast<std::size_t>(257 + LengthSymbol(token.length))];
      ++distanceCounts[static_cast<std::size_t>(DistanceSymbol(token.distance))];
    }
  }
  literalCounts[256] = 1;  // the end of the block
  const std::vector<int> literalLengths = CodeLengths(literalCounts, 15);
  const std::vector<int> distanceLengths = CodeLengths(distanceCounts, 15);
  const std::vector<std::uint32_t> literalCodes = Codes(literalLengths);
  const std::vector<std::uint32_t> distanceCodes = Codes(distanceLengths);

  // Unused symbols at the end are not sent, but the count stays at 257 or more so that the
  // end-of-block symbol is included.
  int literals = 286;
  while (literals > 257 && literalLengths[static_cast<std::size_t>(literals - 1)] == 0) --literals;
  int distances = 30;
  while (distances > 1 && distanceLengths[static_cast<std::size_t>(distances - 1)] == 0) --distances;
  // The code lengths themselves, each sent as it is (no run codes).
  std::vector<int> lengths(literalLengths.begin(), literalLengths.begin() + literals);
  // Both tables go out as one run of lengths, written with one shared code.
  lengths.insert(lengths.end(), distanceLengths.begin(), distanceLengths.begin() + distances);
  std::vector<std::uint64_t> lengthCounts(19, 0);
  for (const int length : lengths) ++lengthCounts[static_cast<std::size_t>(length)];
  // Limited to 7 because these lengths are sent in fields of 3 bits.
  const std::vector<int> lengthLengths = CodeLengths(lengthCounts, 7);
  const std::vector<std::uint32_t> lengthCodes = Codes(lengthLengths);
  int sent = 19;
  while (sent > 4 && lengthLengths[static_cast<std::size_t>(kCodeOrder[sent - 1])] == 0) --sent;

  out.Put(last ? 1 : 0, 1);
  out.Put(2, 2);  // dynamic Huffman codes
  // The three counts are sent less their minimum, 257, 1 and 4, which is what lets them fit 5, 5
  // and 4 bits.
  out.Put(static_cast<std::uint32_t>(literals - 257), 5);
  out.Put(static_cast<std::uint32_t>(distances - 1), 5);
  out.Put(static_cast<std::uint32_t>(sent - 4), 4);
  for (int i = 0; i < sent; ++i) {
    out.Put(static_cast<std::uint32_t>(lengthLengths[static_cast<std::size_t>(kCodeOrder[i])]), 3);
  }
  for (const int length : lengths) {
    out.Put(lengthCodes[static_cast<std::size_t>(length)], lengthLengths[static_cast<std::size_t>(length)]);
  }
  for (const Token& token : tokens) {
    if (token.distance == 0) {
      out.Put(literalCodes[token.length], literalLengths[token.length]);
      continue;
    }
    const int l = LengthSymbol(token.length);
    out.Put(literalCodes[static_cast<std::size_t>(257 + l)], literalLengths[static_cast<std::size_t>(257 + l)]);
    // Length 14 sends 14 - 13 = 1 in one extra bit; distance 100 below sends 100 - 97 = 3 in five.
    out.Put(static_cast<std::uint32_t>(token.length - kLengthBase[l]), kLengthExtra[l]);
    const int d = DistanceSymbol(token.distance);
    out.Put(distanceCodes[static_cast<std::size_t>(d)], distanceLengths[static_cast<std::size_t>(d)]);
    out.Put(static_cast<std::uint32_t>(token.distance - kDistanceBase[d]), kDistanceExtra[d]);
  }
  out.Put(literalCodes[256], literalLengths[256]);
}

// Reads three bytes, so the caller must check that they exist. Different triples may share a hash;
// the byte comparison in DeflateRaw sorts them out.
std::uint32_t Hash(const unsigned char* p) {
  const std::uint32_t value = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                              static_cast<std::uint32_t>(p[2]) << 16;
  return (value * 2654435761u) >> (32 - kHashBits);
}

}  // namespace

// Takes the longest match found at each position at once, without trying whether the next position
// has a better one.
std::string DeflateRaw(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  BitWriter out;
  // head holds the latest position for each hash and previous links a position to the one before
  // it with the same hash; -1 ends a chain.
  std::vector<std::int64_t> head(std::size_t{1} << kHashBits, -1);
  std::vector<std::int64_t> previous(kWindow, -1);
  std::vector<Token> tokens;
  tokens.reserve(kBlockTokens);
  auto insert = [&](std::size_t at) {
    // The last two positions have no three bytes to hash and are left out.
    if (at + kMinMatch > size) return;
    const std::uint32_t hash = Hash(data + at);
    previous[at % kWindow] = head[hash];
    head[hash] = static_cast<std::int64_t>(at);
  };
  std::size_t at = 0;
  while (at < size) {
    int bestLength = 0;
    std::size_t bestDistance = 0;
    if (at + kMinMatch <= size) {
      // A candidate must be less than kWindow back, which keeps distances at 32767 or less and its
      // slot in previous not yet reused.
      const std::int64_t limit = static_cast<std::int64_t>(at) - kWindow;
      std::int64_t candidate = head[Hash(data + at)];
      const std::size_t longest = std::min<std::size_t>(kMaxMatch, size - at);
      for (int tries = 0; candidate >= 0 && candidate > limit && tries < kChainLimit; ++tries) {
        const auto from = static_cast<std::size_t>(candidate);
        // The comparison may run past at into the bytes being matched: "aaaa" becomes the literal
        // a and a match of length 3 at distance 1.
        std::size_t length = 0;
        while (length < longest && data[from + length] == data[at + length]) ++length;
        // Candidates come nearest first, so requiring a longer match keeps the smallest distance
        // among equals.
        if (static_cast<int>(length) > bestLength) {
          bestLength = static_cast<int>(length);
          bestDistance = at - from;
          if (length == longest) break;
        }
        const std::int64_t next = previous[from % kWindow];
        if (next >= candidate) break;  // the slot was reused by a later position
        candidate = next;
      }
    }
    if (bestLength >= kMinMatch) {
      tokens.push_back({static_cast<std::uint16_t>(bestLength), static_cast<std::uint16_t>(bestDistance)});
      // Positions inside the match are inserted too, so later matches can start in the middle of
      // it.
      for (int k = 0; k < bestLength; ++k) insert(at + static_cast<std::size_t>(k));
      at += static_cast<std::size_t>(bestLength);
    } else {
      tokens.push_back({data[at], 0});
      insert(at);
      ++at;
    }
    if (tokens.size() == kBlockTokens) {
      // When the input ends exactly with a full block, that block must be marked last, because no
      // tokens remain for the call after the loop.
      WriteBlock(out, tokens, at >= size);
      tokens.clear();
    }
  }
  // Empty input still needs one final block, holding only the end-of-block symbol, to be a valid
  // stream.
  if (!tokens.empty() || size == 0) WriteBlock(out, tokens, true);
  return out.Finish();
}

}  // namespace vexcld::tool
