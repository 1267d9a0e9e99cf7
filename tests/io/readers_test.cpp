// The readers on small literal files of each format's main forms: the mesh each one
// yields, read from a file by extension and from memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "VexCldMeshIO.h"
#include "mesh_files.h"

namespace {

using vexcld::io::Format;
using vexcld::io::MeshData;
using vexcld::testing::BinaryStl;
using vexcld::testing::Pack;

struct ReadCase {
  const char* label;
  const char* file;  // its extension chooses the reader
  std::string bytes;
  std::vector<double> coordinates;
  std::vector<int> corners;
  std::vector<std::uint8_t> colours;
  bool binary;
};

// Two triangles of a unit square, as a soup: what every STL case below holds.
const std::vector<double> kSquareSoup = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0};
const std::vector<int> kSoupCorners = {0, 1, 2, 3, 4, 5};
// The unit square with its own four vertices, fanned from corner 0.
const std::vector<double> kSquare = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
const std::vector<int> kSquareFan = {0, 1, 2, 0, 2, 3};

std::string PlyBinaryBigEndian() {
  // double x, y, z plus a skipped int; faces with int8 counts, ushort indices, a skipped
  // float list before them; an "edge" element after the faces is skipped.
  std::string bytes =
      "ply\nformat binary_big_endian 1.0\ncomment big\nelement vertex 4\n"
      "property double x\nproperty double y\nproperty double z\nproperty int flags\n"
      "element face 1\nproperty list uchar float texcoord\nproperty list char ushort vertex_indices\n"
      "element edge 1\nproperty int a\nproperty int b\nend_header\n";
  for (std::size_t v = 0; v < 4; ++v) {
    for (int a = 0; a < 3; ++a) Pack(bytes, kSquare[3 * v + a], true);
    Pack<std::int32_t>(bytes, 7, true);
  }
  Pack<std::uint8_t>(bytes, 2);
  Pack(bytes, 0.5f, true);
  Pack(bytes, 0.25f, true);
  Pack<std::int8_t>(bytes, 4);
  for (std::uint16_t i = 0; i < 4; ++i) Pack(bytes, i, true);
  Pack<std::int32_t>(bytes, 0, true);
  Pack<std::int32_t>(bytes, 1, true);
  return bytes;
}

std::string PlyBinaryLittleEndian(bool uintCounts) {
  // float x, y, z with a uchar before them; "vertex_index" of uint; uchar counts (the
  // common layout) or uint ones; one coloured quad.
  std::string bytes =
      "ply\nformat binary_little_endian 1.0\nelement vertex 4\nproperty uchar quality\n"
      "property float x\nproperty float y\nproperty float z\nelement face 1\n"
      "property list " + std::string(uintCounts ? "uint" : "uchar") + " uint vertex_index\nproperty uchar red\n"
      "property uchar green\nproperty uchar blue\nend_header\n";
  for (std::size_t v = 0; v < 4; ++v) {
    Pack<std::uint8_t>(bytes, 9);
    for (int a = 0; a < 3; ++a) Pack(bytes, static_cast<float>(kSquare[3 * v + a]));
  }
  if (uintCounts) {
    Pack<std::uint32_t>(bytes, 4);
  } else {
    Pack<std::uint8_t>(bytes, 4);
  }
  for (const std::uint32_t i : {0u, 1u, 2u, 3u}) Pack(bytes, i);
  bytes += std::string("\xff\x00\x80", 3);
  return bytes;
}

// Test names print the case's label, not its bytes.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.label; }

std::vector<ReadCase> Cases() {
  using namespace std::string_literals;
  return {
      {"StlAscii", "square.stl",
       "solid square\n"
       "  facet normal 0 0 1\n    outer loop\n      vertex 0 0 0\n      vertex 1 0 0\n"
       "      vertex 1 1 0\n    endloop\n  endfacet\n"
       // keywords in capitals, a "nan" normal, a plus sign
       "  FACET NORMAL nan nan nan\n    OUTER LOOP\n      VERTEX 0 0 0\n      VERTEX +1 1 0\n"
       "      VERTEX 0 1.0e0 0\n    ENDLOOP\n  ENDFACET\n"
       "endsolid square\n",
       kSquareSoup, kSoupCorners, {}, false},
      {"StlAsciiTwoSolids", "square.stl",
       "solid a\r\nfacet normal 0 0 1\r\nouter loop\r\nvertex 0 0 0\r\nvertex 1 0 0\r\nvertex 1 1 0\r\n"
       "endloop\r\nendfacet\r\nendsolid a\r\nsolid b\r\nfacet normal 0 0 1\r\nouter loop\r\nvertex 0 0 0\r\n"
       "vertex 1 1 0\r\nvertex 0 1 0\r\nendloop\r\nendfacet\r\nendsolid b\r\n",
       kSquareSoup, kSoupCorners, {}, false},
      // Keywords in capitals from "SOLID" on; bytes 80..83 are text, not a triangle count.
      {"StlAsciiCapitals", "square.stl",
       "SOLID SQUARE\n"
       "  FACET NORMAL 0 0 1\n    OUTER LOOP\n      VERTEX 0 0 0\n      VERTEX 1 0 0\n"
       "      VERTEX 1 1 0\n    ENDLOOP\n  ENDFACET\n"
       "  FACET NORMAL 0 0 1\n    OUTER LOOP\n      VERTEX 0 0 0\n      VERTEX 1 1 0\n"
       "      VERTEX 0 1 0\n    ENDLOOP\n  ENDFACET\n"
       "ENDSOLID SQUARE\n",
       kSquareSoup, kSoupCorners, {}, false},
      {"StlAsciiMixedCaseAfterBlanks", "square.stl",
       "\r\n  Solid Square\r\n"
       "Facet Normal 0 0 1\r\nOuter Loop\r\nVertex 0 0 0\r\nVertex 1 0 0\r\nVertex 1 1 0\r\nEndLoop\r\nEndFacet\r\n"
       "Facet Normal 0 0 1\r\nOuter Loop\r\nVertex 0 0 0\r\nVertex 1 1 0\r\nVertex 0 1 0\r\nEndLoop\r\nEndFacet\r\n"
       "EndSolid Square\r\n",
       kSquareSoup, kSoupCorners, {}, false},
      // A binary header that begins with "solid": the exact size makes it binary.
      {"StlBinaryNamedSolid", "square.stl",
       BinaryStl("solid square", 2, std::vector<float>(kSquareSoup.begin(), kSquareSoup.end())),
       kSquareSoup, kSoupCorners, {}, true},
      {"StlBinaryTrailingBytes", "square.STL",
       BinaryStl("exported", 2, std::vector<float>(kSquareSoup.begin(), kSquareSoup.end())) + "pad",
       kSquareSoup, kSoupCorners, {}, true},
      {"ObjForms", "square.obj",
       "# a quad in the a/b/c forms\nmtllib x.mtl\no square\nv 0 0 0\nv 1 0 0 1.0\n"
       "v 1 1 0 0.5 0.5 0.5\nv\t0 1 0\nvt 0 0\nvn 0 0 1\ng side\nusemtl red\ns off\n"
       "f 1/1/1 2//1 3/1 4\nl 1 2\n",
       kSquare, kSquareFan, {}, false},
      // Every statement of the format that carries no triangle is passed over, a
      // backslash continues one on the next line, and a byte order mark may come first.
      {"ObjOtherStatements", "square.obj",
       "\xef\xbb\xbf# statements without triangles\n#no blank after the hash\n\n   \t\n"
       "call other.obj\ncsh echo\nmaplib a.map\nusemap a\nvp 0.5\ncstype bezier\ndeg 1\n"
       "bmat u 1 0 0 1\nstep 1\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\np 1\nl 1 2\n"
       "curv 0 1 1 2\nparm u 0 1\ntrim 0 1 1\nhole 0 1 1\nscrv 0 1 1\nsp 1\nend\n"
       "curv2 1 2\nsurf 0 1 0 1 1 2 3 4\ncon 1 0 1 1 2 0 1 1\nmg 1 0.5\nbevel off\n"
       "c_interp off\nd_interp off\nlod 0\nshadow_obj s.obj\ntrace_obj t.obj\n"
       "ctech cparm 1\nstech cparma 1 1\nbsp 1 2\nbzp 1 2\ncdc 1 2\ncdp 1 2\nres 1 1\n"
       "g a \\\n  b c\nf 1 2 3 4\n",
       kSquare, kSquareFan, {}, false},
      {"ObjNegativeIndices", "square.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf -3 -2 -1\nv 0 1 0\nf -4 -2 -1\n",
       kSquare, kSquareFan, {}, false},
      {"ObjForwardReference", "square.obj", "f 1 2 3 4\r\nv 0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\nv 0 1 0", kSquare,
       kSquareFan, {}, false},
      {"PlyAscii", "square.ply",
       "ply\r\nformat ascii 1.0\r\ncomment made by hand\r\nobj_info none\r\nelement vertex 4\r\n"
       "property float x\r\nproperty float y\r\nproperty float z\r\nproperty float nx\r\n"
       "element material 1\r\nproperty list uchar int ids\r\n"
       "element face 1\r\nproperty list uchar int vertex_indices\r\nproperty uchar red\r\n"
       "property uchar green\r\nproperty uchar blue\r\nend_header\r\n"
       "0 0 0 9\r\n1 0 0 9\r\n1 1 0 9\r\n0 1 0 9\r\n2 5 6\r\n4 0 1 2 3 10 20 30\r\n",
       kSquare, kSquareFan, {10, 20, 30, 10, 20, 30}, false},
      {"PlyBinaryLittleEndian", "square.ply", PlyBinaryLittleEndian(false), kSquare, kSquareFan,
       {255, 0, 128, 255, 0, 128}, true},
      {"PlyBinaryUintCounts", "square.ply", PlyBinaryLittleEndian(true), kSquare, kSquareFan,
       {255, 0, 128, 255, 0, 128}, true},
      {"PlyBinaryBigEndian", "square.ply", PlyBinaryBigEndian(), kSquare, kSquareFan, {}, true},
      {"OffComments", "square.off",
       "# a square\nOFF 4 1 0\n0 0 0 # first\n\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n", kSquare, kSquareFan, {},
       false},
      {"OffColoured", "square.off",
       "COFF\n4 2 5\n0 0 0 255 0 0 255\n1 0 0 1 1 1 1\n1 1 0 0 0 0 0\n0 1 0 0 0 0 0\n"
       "3 0 1 2 0.5 0.5 0.5\n3 0 2 3\n",
       kSquare, kSquareFan, {}, false},
      // A comment written against the last value of a line, as some files have it.
      {"OffColouredCommentAgainstAValue", "square.off",
       "COFF\n4 2 0\n0 0 0 0.9 0 0#red\n1 0 0 0 0 0.9  #blue\n1 1 0 0.9 0 0\n0 1 0 0 0 0.9#\n"
       "3 0 1 2 0.9 0 0#red\n3 0 2 3\n",
       kSquare, kSquareFan, {}, false},
      {"OffWithoutKeyword", "square.off", "4 2 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 2 3", kSquare,
       kSquareFan, {}, false},
  };
}

class ReadersTest : public ::testing::TestWithParam<ReadCase> {};

void ExpectMesh(const ReadCase& c, const MeshData& mesh) {
  EXPECT_EQ(mesh.coordinates, c.coordinates);
  EXPECT_EQ(mesh.corners, c.corners);
  EXPECT_EQ(mesh.faceColours, c.colours);
  EXPECT_EQ(mesh.binary, c.binary);
}

TEST_P(ReadersTest, ReadsTheMeshFromFileAndMemory) {
  const ReadCase& c = GetParam();
  vexcld::testing::TempFolder folder;
  const std::string path = folder.Write(c.file, c.bytes);
  const MeshData fromFile = vexcld::io::ReadMesh(path);
  ExpectMesh(c, fromFile);
  EXPECT_EQ(fromFile.format, vexcld::io::FormatFromPath(c.file));
  ExpectMesh(c, vexcld::io::ReadMeshFromMemory(c.bytes.data(), c.bytes.size(), fromFile.format, c.file));
}

INSTANTIATE_TEST_SUITE_P(Formats, ReadersTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.label; });

TEST(FormatFromPathTest, NamesFormatsByExtensionInAnyCase) {
  EXPECT_EQ(vexcld::io::FormatFromPath("a/b.STL"), Format::Stl);
  EXPECT_EQ(vexcld::io::FormatFromPath("b.Obj"), Format::Obj);
  EXPECT_EQ(vexcld::io::FormatFromPath("c.ply"), Format::Ply);
  EXPECT_EQ(vexcld::io::FormatFromPath("d.off"), Format::Off);
  EXPECT_STREQ(vexcld::io::FormatName(Format::Off), "off");
  EXPECT_THROW(vexcld::io::FormatFromPath("mesh.ply.gz"), vexcld::io::Error);
  EXPECT_THROW(vexcld::io::FormatFromPath("ply"), vexcld::io::Error);
}

}  // namespace
