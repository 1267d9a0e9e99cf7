// Helpers of the tests that read and write mesh files: whole files as bytes, a fresh temporary
// folder per test, and little- and big-endian packing of binary test files.
#ifndef VEXCLD_TESTS_MESH_FILES_H
#define VEXCLD_TESTS_MESH_FILES_H

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace vexcld::testing {

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A folder of its own for each test, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps apart two runs of one test at the same time (two builds).
    std::string leaf = std::string("vexcld_io_") + info->test_suite_name() + "_" + info->name() +
                       "_" + std::to_string(::getpid());
    for (char& c : leaf) {
      if (c == '/') c = '_';
    }
    _path = std::filesystem::temp_directory_path() / leaf;
    std::filesystem::remove_all(_path);
    std::filesystem::create_directories(_path);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
  }
  std::string File(const std::string& name) const { return (_path / name).string(); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string file = File(name);
    WriteBytes(file, bytes);
    return file;
  }

 private:
  std::filesystem::path _path;
};


// Appends a value in little-endian (big false) or big-endian order.
template <typename T>
void Pack(std::string& bytes, T value, bool big = false) {
  unsigned char raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  if (big != (std::endian::native == std::endian::big)) {
    for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(raw[i], raw[sizeof(T) - 1 - i]);
  }
  bytes.append(reinterpret_cast<const char*>(raw), sizeof(T));
}

// A binary STL: the 80-byte header text, the count, and per triangle 9 coordinates
// (the normal written as zero).
inline std::string BinaryStl(const std::string& headerText, std::uint32_t count,
                             const std::vector<float>& coordinates) {
  std::string bytes = headerText;
  bytes.resize(80, ' ');
  Pack(bytes, count);
  for (std::size_t t = 0; t < coordinates.size() / 9; ++t) {
    for (int k = 0; k < 3; ++k) Pack(bytes, 0.0f);
    for (int k = 0; k < 9; ++k) Pack(bytes, coordinates[9 * t + k]);
    Pack<std::uint16_t>(bytes, 0);
  }
  return bytes;
}

}  // namespace vexcld::testing

#endif
