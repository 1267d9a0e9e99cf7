// Inflates a raw deflate stream (stored, fixed and dynamic Huffman blocks), for the tests
// that read what a browser wrote (PNG) or what the command compressed for one.
#ifndef VEXCLD_TESTS_INFLATE_H
#define VEXCLD_TESTS_INFLATE_H

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace vexcld::testing {


class BitReader {
 public:
  explicit BitReader(const std::vector<std::uint8_t>& bytes) : _bytes(bytes) {}
  int Bit() {
    if (_at >= _bytes.size()) throw std::runtime_error("deflate stream ends early");
    const int bit = (_bytes[_at] >> _bit) & 1;
    if (++_bit == 8) { _bit = 0; ++_at; }
    return bit;
  }
  int Bits(int n) {
    int value = 0;
    for (int i = 0; i < n; ++i) value |= Bit() << i;
    return value;
  }
  void AlignToByte() { if (_bit != 0) { _bit = 0; ++_at; } }
  std::uint8_t Byte() {
    if (_at >= _bytes.size()) throw std::runtime_error("deflate stream ends early");
    return _bytes[_at++];
  }

 private:
  const std::vector<std::uint8_t>& _bytes;
  std::size_t _at = 0;
  int _bit = 0;
};

// A canonical Huffman code from the lengths of its symbols' codes.
class Huffman {
 public:
  explicit Huffman(const std::vector<int>& lengths) : _counts(16, 0) {
    for (const int length : lengths) ++_counts[static_cast<std::size_t>(length)];
    _counts[0] = 0;
    std::vector<int> offsets(16, 0);
    for (int length = 1; length < 16; ++length) offsets[length] = offsets[length - 1] + _counts[length - 1];
    _symbols.resize(lengths.size());
    for (std::size_t s = 0; s < lengths.size(); ++s) {
      if (lengths[s] != 0) _symbols[static_cast<std::size_t>(offsets[lengths[s]]++)] = static_cast<int>(s);
    }
  }
  int Decode(BitReader& in) const {
    int code = 0, first = 0, index = 0;
    for (int length = 1; length < 16; ++length) {
      code |= in.Bit();
      const int count = _counts[static_cast<std::size_t>(length)];
      if (code - count < first) return _symbols[static_cast<std::size_t>(index + (code - first))];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    throw std::runtime_error("bad Huffman code");
  }

 private:
  std::vector<int> _counts;
  std::vector<int> _symbols;
};

inline std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& deflated) {
  static const int kLengthBase[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                                    35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static const int kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                     3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static const int kDistanceBase[] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129,
                                      193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097,
                                      6145, 8193, 12289, 16385, 24577};
  static const int kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                       6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  static const int kCodeOrder[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  BitReader in(deflated);
  std::vector<std::uint8_t> out;
  for (bool last = false; !last;) {
    last = in.Bit() != 0;
    const int type = in.Bits(2);
    if (type == 0) {
      in.AlignToByte();
      const int length = in.Byte() | in.Byte() << 8;
      in.Byte();
      in.Byte();
      for (int i = 0; i < length; ++i) out.push_back(in.Byte());
      continue;
    }
    std::vector<int> literalLengths(288, 0), distanceLengths(30, 0);
    if (type == 1) {
      for (int s = 0; s < 288; ++s) literalLengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
      for (int& length : distanceLengths) length = 5;
    } else if (type == 2) {
      const int literals = in.Bits(5) + 257, distances = in.Bits(5) + 1, codes = in.Bits(4) + 4;
      std::vector<int> codeLengths(19, 0);
      for (int i = 0; i < codes; ++i) codeLengths[kCodeOrder[i]] = in.Bits(3);
      const Huffman code(codeLengths);
      std::vector<int> lengths;
      while (static_cast<int>(lengths.size()) < literals + distances) {
        const int symbol = code.Decode(in);
        if (symbol < 16) { lengths.push_back(symbol); continue; }
        int repeat = 0, value = 0;
        if (symbol == 16) {
          if (lengths.empty()) throw std::runtime_error("repeat with no length before");
          value = lengths.back();
          repeat = 3 + in.Bits(2);
        } else if (symbol == 17) {
          repeat = 3 + in.Bits(3);
        } else {
          repeat = 11 + in.Bits(7);
        }
        lengths.insert(lengths.end(), static_cast<std::size_t>(repeat), value);
      }
      literalLengths.assign(lengths.begin(), lengths.begin() + literals);
      distanceLengths.assign(lengths.begin() + literals, lengths.end());
    } else {
      throw std::runtime_error("bad deflate block type");
    }
    const Huffman literal(literalLengths), distance(distanceLengths);
    for (;;) {
      const int symbol = literal.Decode(in);
      if (symbol < 256) { out.push_back(static_cast<std::uint8_t>(symbol)); continue; }
      if (symbol == 256) break;
      const int l = symbol - 257;
      if (l >= 29) throw std::runtime_error("bad length symbol");
      const int length = kLengthBase[l] + in.Bits(kLengthExtra[l]);
      const int d = distance.Decode(in);
      if (d >= 30) throw std::runtime_error("bad distance symbol");
      const std::size_t back = static_cast<std::size_t>(kDistanceBase[d] + in.Bits(kDistanceExtra[d]));
      if (back > out.size()) throw std::runtime_error("distance before the start");
      for (int i = 0; i < length; ++i) out.push_back(out[out.size() - back]);
    }
  }
  return out;
}

}  // namespace vexcld::testing

#endif
