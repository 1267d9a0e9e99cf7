// The deflate of the page's arrays inflates back to its input: empty and one-byte input,
// runs far longer than a match, repeats farther back than the window, bytes without any
// repeat, and input of several blocks.
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "deflate.h"
#include "inflate.h"

namespace vexcld::tool {
namespace {

std::string RandomBytes(std::size_t n, unsigned seed, int range) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, range - 1);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(byte(random));
  return bytes;
}

TEST(DeflateTest, InflatesBackToItsInput) {
  const std::string block = RandomBytes(40000, 2, 256);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"one byte", "x"},
      {"a long run", std::string(100000, 'a')},
      {"no repeat", RandomBytes(300000, 1, 256)},
      {"few symbols, many blocks", RandomBytes(1500000, 3, 5)},
      {"repeats beyond the window", block + RandomBytes(30000, 4, 256) + block},
  };
  for (const auto& c : cases) {
    const std::string deflated = DeflateRaw(c.bytes);
    const std::vector<std::uint8_t> inflated =
        testing::Inflate(std::vector<std::uint8_t>(deflated.begin(), deflated.end()));
    EXPECT_EQ(std::string(inflated.begin(), inflated.end()), c.bytes) << c.what;
  }
  EXPECT_LT(DeflateRaw(std::string(100000, 'a')).size(), 1000u);
}

}  // namespace
}  // namespace vexcld::tool
