// Attributes through the readers and writers: each format reads what it holds (normals,
// colours, texture coordinates, OBJ corners and labels, PLY properties by name and type), a
// file written from what was read reads back with every attribute bit for bit, other formats
// keep what they hold with the same values and name the rest, and what a reader cannot keep
// is named.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "VexCldMeshIO.h"

namespace {

using vexcld::io::Error;
using vexcld::io::Format;
using vexcld::io::GetUnwritableParts;
using vexcld::io::MeshData;
using vexcld::io::ReadMeshFromMemory;
using vexcld::io::WriteMeshToMemory;

// The match is exact and the first column of that name wins; an absent name gives nullptr. The
// pointer leads into the given vector, so it is valid just as long as that vector lives and is not
// resized.
const VexCldMeshAttribute* Find(const std::vector<VexCldMeshAttribute>& columns, const std::string& name) {
  for (const VexCldMeshAttribute& column : columns) {
    if (column.name == name) return &column;
  }
  return nullptr;
}

// The values of a column as doubles, record by record.
std::vector<double> Values(const VexCldMeshAttribute& column) {
  // The result is flat, with component k of record r at index r * components + k; the index
  // arithmetic in the tests below relies on this. Get widens each stored value to double, so a
  // float must be compared with a float widened the same way.
  std::vector<double> values;
  for (std::size_t r = 0; r < column.Count(); ++r) {
    for (int k = 0; k < column.components; ++k) values.push_back(column.Get(r, k));
  }
  return values;
}

// Equal as bits (NaN equals NaN of the same bits).
void ExpectSameColumns(const std::vector<VexCldMeshAttribute>& a, const std::vector<VexCldMeshAttribute>& b) {
  // Columns are paired by position, so their order counts too. The ASSERT keeps the loop from
  // indexing past the end of b, but it leaves just this helper: the calling test goes on with its
  // next check.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(a[i].name);
    EXPECT_EQ(a[i].name, b[i].name);
    EXPECT_EQ(a[i].type, b[i].type);
    EXPECT_EQ(a[i].components, b[i].components);
    EXPECT_EQ(a[i].labels, b[i].labels);
    EXPECT_EQ(a[i].values, b[i].values);
  }
}

// PLY binary big-endian body of 4 vertices (float x y z, float nx ny nz, uchar rgba,
// float u v, short quality) and one quad (uchar red green blue, int material).
std::string PlyBigEndian() {
  // Each vertex record takes 38 bytes (six floats 24, four colour bytes 4, u and v 8, quality 2)
  // and the face record 24 (count 1, four indices 16, colour 3, material 4). The properties below
  // must be appended in exactly the order the header declares them, since the body has no
  // separators.
  std::string bytes =
      "ply\nformat binary_big_endian 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
      "property float z\nproperty float nx\nproperty float ny\nproperty float nz\nproperty uchar red\n"
      "property uchar green\nproperty uchar blue\nproperty uchar alpha\nproperty float u\nproperty float v\n"
      "property short quality\nelement face 1\nproperty list uchar int vertex_indices\nproperty uchar red\n"
      "property uchar green\nproperty uchar blue\nproperty int material\nend_header\n";
  // Appends the n bytes of one value with the most significant first, walking backwards on a
  // little-endian machine and forwards on a big-endian one. The 16-bit value -300 is 0xFED4 and
  // goes out as FE D4 on both.
  auto put = [&bytes](const void* p, std::size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) bytes += static_cast<char>(b[std::endian::native == std::endian::little ? n - 1 - i : i]);
  };
  const float xyz[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (int v = 0; v < 4; ++v) {
    for (const float c : xyz[v]) put(&c, 4);
    // The y component differs per vertex (0, 0.1f, 0.2f, 0.3f as computed in float), so a swapped
    // record or component shows up.
    const float normal[3] = {0.0f, 0.1f * static_cast<float>(v), 1.0f};
    for (const float c : normal) put(&c, 4);
    // Single bytes have no byte order, so they bypass put. Vertex 3 gets 30, 31, 32, 33.
    for (int k = 0; k < 4; ++k) bytes += static_cast<char>(10 * v + k);
    // Thirds and sevenths have no finite binary or decimal form, so a text writer must give enough
    // digits for the same float to come back. Vertex 2 has u = 1/3 and v = 1/7.
    const float uv[2] = {xyz[v][0] / 3.0f, xyz[v][1] / 7.0f};
    for (const float c : uv) put(&c, 4);
    // Gives 0, -300, -600 and -900: negative values that need both bytes, so a wrong byte order or
    // a lost sign changes them.
    const std::int16_t quality = static_cast<std::int16_t>(-300 * v);
    put(&quality, 2);
  }
  // The length of the index list, declared as uchar, hence one byte ahead of the four 32-bit
  // indices.
  bytes += '\4';
  for (const std::int32_t i : {0, 1, 2, 3}) put(&i, 4);
  bytes += "\x07\x08\x09";
  const std::int32_t material = -5;
  put(&material, 4);
  return bytes;
}

// Every vertex has a colour after its position. The three faces differ in what their corners name:
// the quad has texture and normal everywhere, the next face has one corner without texture (3//2),
// and the last has positions alone. The last face also follows no new label statement, so it stays
// under those of the face before.
const char kObj[] =
    "mtllib parts.mtl\n"
    "v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 1 1 0 0 0 1\nv 0 1 0 0.25 0.5 0.75\nv 2 0 0 0.1 0.2 0.3\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0.5 0.3333333333333333\n"
    "vn 0 0 1\nvn 0 0 -1\n"
    "o part\ng left\ns 1\nusemtl red\nf 1/1/1 2/2/1 3/3/1 4/4/1\n"
    "g right\ns off\nusemtl blue\nf 2/4/2 5/1/2 3//2\nf 1 2 5\n";

// A vertex line holds position, normal and four colour values, ten numbers in all; a face line
// ends in three colour values after its indices. The first face is a quad, so the three faces
// become four triangles.
const char kOff[] =
    "CNOFF\n5 3 0\n0 0 0 0 0 1 255 0 0 255\n1 0 0 0 0 1 0 255 0 128\n1 1 0 0 0.6 0.8 0 0 255 0\n"
    "0 1 0 0 0 1 1 2 3 4\n2 0 0 1 0 0 5 6 7 8\n"
    "4 0 1 2 3 0.5 0.25 0.125\n3 1 4 2 1 0 0\n3 0 1 4 0 1 0\n";

// The label 4000000000 exceeds the signed 32-bit range and fits just an unsigned type. The last
// vertex has -0 as its normal x, for the sign check below. The face colour is of floats, which
// arrive as a triangle column and not in faceColours.
const char kPlyAscii[] =
    "ply\nformat ascii 1.0\nelement vertex 3\nproperty double x\nproperty double y\nproperty double z\n"
    "property double nx\nproperty double ny\nproperty double nz\nproperty uint label\n"
    "element face 1\nproperty list uchar uint vertex_indices\nproperty float red\nproperty float green\n"
    "property float blue\nend_header\n"
    "0 0 0 0 0 1 4000000000\n1 0 0 0 0.1 0.9 7\n0 1 0 -0 0 1 0\n3 0 1 2 0.1 0.2 0.3\n";

// A quad and a triangle with a texcoord list each (the triangle's empty: no texture).
const char kPlyTexcoords[] =
    "ply\nformat ascii 1.0\nelement vertex 5\nproperty float x\nproperty float y\nproperty float z\n"
    "element face 2\nproperty list uchar int vertex_indices\nproperty list uchar float texcoord\nend_header\n"
    "0 0 0\n1 0 0\n1 1 0\n0 1 0\n2 0 0\n4 0 1 2 3 8 0 0 1 0 1 1 0 1\n3 1 4 2 0\n";

// One input per row with the column names expected from it, in the order the reader gives them.
// Byte face colours are held in MeshData::faceColours and not in a column, which is why
// PlyBigEndian lists just "material" for its triangles.
struct Fixture {
  const char* name;
  Format format;
  std::string bytes;
  std::vector<const char*> vertex, corner, triangle;  // the attribute names read
};

std::vector<Fixture> Fixtures() {
  return {
      {"PlyBigEndian", Format::Ply, PlyBigEndian(), {"normal", "colour", "uv", "quality"}, {}, {"material"}},
      {"PlyAscii", Format::Ply, kPlyAscii, {"normal", "label"}, {}, {"colour"}},
      {"PlyTexcoords", Format::Ply, kPlyTexcoords, {}, {"uv"}, {}},
      {"Obj", Format::Obj, kObj, {"colour"}, {"uv", "normal"}, {"object", "group", "smoothing", "material"}},
      {"Off", Format::Off, kOff, {"normal", "colour"}, {}, {"colour"}},
  };
}

std::vector<std::string> Names(const std::vector<VexCldMeshAttribute>& columns) {
  std::vector<std::string> names;
  for (const VexCldMeshAttribute& column : columns) names.push_back(column.name);
  return names;
}

TEST(AttributesTest, EachFormatReadsItsAttributesAndWritesThemBackBitForBit) {
  for (const Fixture& fixture : Fixtures()) {
    SCOPED_TRACE(fixture.name);
    const MeshData read = ReadMeshFromMemory(fixture.bytes.data(), fixture.bytes.size(), fixture.format, "a");
    // The expected literals are turned into strings so that text is compared and not pointers. The
    // whole list is compared, so an extra, missing or reordered column fails.
    EXPECT_EQ(Names(read.vertexAttributes), std::vector<std::string>(fixture.vertex.begin(), fixture.vertex.end()));
    EXPECT_EQ(Names(read.cornerAttributes), std::vector<std::string>(fixture.corner.begin(), fixture.corner.end()));
    EXPECT_EQ(Names(read.triangleAttributes), std::vector<std::string>(fixture.triangle.begin(), fixture.triangle.end()));
    // A format must be able to write all that it has read; this is what entitles the checks below
    // to demand full equality.
    EXPECT_TRUE(GetUnwritableParts(read, fixture.format).empty());
    const std::string written = WriteMeshToMemory(read, fixture.format);
    const MeshData back = ReadMeshFromMemory(written.data(), written.size(), fixture.format, "b");
    EXPECT_EQ(back.coordinates, read.coordinates);
    EXPECT_EQ(back.corners, read.corners);
    EXPECT_EQ(back.faceColours, read.faceColours);
    EXPECT_EQ(back.materialLibraries, read.materialLibraries);
    ExpectSameColumns(back.vertexAttributes, read.vertexAttributes);
    ExpectSameColumns(back.cornerAttributes, read.cornerAttributes);
    ExpectSameColumns(back.triangleAttributes, read.triangleAttributes);
  }
}

TEST(AttributesTest, PlyKeepsNamesTypesAndValuesOfEitherByteOrder) {
  const std::string bytes = PlyBigEndian();
  const MeshData mesh = ReadMeshFromMemory(bytes.data(), bytes.size(), Format::Ply, "a.ply");
  const VexCldMeshAttribute* colour = Find(mesh.vertexAttributes, "colour");
  // Stops the test here when the column is absent, as the lines after it dereference the pointer.
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->type, VexCldValueType::kUInt8);
  EXPECT_EQ(colour->parts, (std::vector<std::string>{"red", "green", "blue", "alpha"}));
  // With four components, index 13 is 4 * 3 + 1, and PlyBigEndian wrote 10 * 3 + 1 there.
  EXPECT_EQ(Values(*colour)[13], 31.0);  // vertex 3, green
  const VexCldMeshAttribute* quality = Find(mesh.vertexAttributes, "quality");
  ASSERT_NE(quality, nullptr);
  EXPECT_EQ(quality->type, VexCldValueType::kInt16);
  EXPECT_EQ(Values(*quality), (std::vector<double>{0, -300, -600, -900}));
  // Index 4 is 3 * 1 + 1, the y of vertex 1. The expected value is the float 0.1f widened, because
  // the double 0.1 is a different number.
  EXPECT_EQ(Values(*Find(mesh.vertexAttributes, "normal"))[4], static_cast<double>(0.1f));
  // Index 5 is 2 * 2 + 1, the v of vertex 2, whose y of 1 was divided by 7 in float.
  EXPECT_EQ(Values(*Find(mesh.vertexAttributes, "uv"))[5], static_cast<double>(1.0f / 7.0f));
  // The quad's face values go to both triangles of its fan.
  EXPECT_EQ(mesh.faceColours, (std::vector<std::uint8_t>{7, 8, 9, 7, 8, 9}));
  EXPECT_EQ(Values(*Find(mesh.triangleAttributes, "material")), (std::vector<double>{-5, -5}));
  // Counts the polygons split into triangles, here the one quad, and not the two triangles made
  // from it.
  EXPECT_EQ(mesh.polygonsFanned, 1u);

  const std::string texcoords = kPlyTexcoords;
  const MeshData quad = ReadMeshFromMemory(texcoords.data(), texcoords.size(), Format::Ply, "c.ply");
  const std::vector<double> uv = Values(*Find(quad.cornerAttributes, "uv"));
  // The quad's fan is (0 1 2) (0 2 3), so its four pairs are spread over six corners: those of
  // corners 0 and 2 appear twice, twelve numbers in all.
  EXPECT_EQ(std::vector<double>(uv.begin(), uv.begin() + 12), (std::vector<double>{0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1}));
  // Index 12 starts the triangle whose texcoord list is empty; NaN marks a corner without a value,
  // as opposed to a real 0.
  EXPECT_TRUE(std::isnan(uv[12]));
  // Three corners would need six texcoord values, but the list gives two. The mesh still reads;
  // the column is left out as a whole and named in notKept.
  const std::string odd = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                          "element face 1\nproperty list uchar int vertex_indices\nproperty list uchar float texcoord\n"
                          "end_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 2 0 0\n";
  const MeshData dropped = ReadMeshFromMemory(odd.data(), odd.size(), Format::Ply, "d.ply");
  EXPECT_TRUE(dropped.cornerAttributes.empty());
  EXPECT_EQ(dropped.notKept, std::vector<std::string>{"the PLY texcoord lists (not 2 values per corner on every face)"});

  const std::string ascii = kPlyAscii;
  const MeshData text = ReadMeshFromMemory(ascii.data(), ascii.size(), Format::Ply, "b.ply");
  EXPECT_EQ(Values(*Find(text.vertexAttributes, "label")), (std::vector<double>{4000000000.0, 7, 0}));
  // Index 6 is 3 * 2 + 0, the normal x of vertex 2, written as -0. The sign bit has to be asked
  // for, since -0 == 0 holds in an ordinary comparison.
  EXPECT_TRUE(std::signbit(Values(*Find(text.vertexAttributes, "normal"))[6]));
  EXPECT_EQ(Find(text.triangleAttributes, "colour")->type, VexCldValueType::kFloat32);
}

TEST(AttributesTest, ObjKeepsCornersLabelsAndVertexColours) {
  const std::string bytes = kObj;
  const MeshData mesh = ReadMeshFromMemory(bytes.data(), bytes.size(), Format::Obj, "a.obj");
  ASSERT_EQ(mesh.corners.size(), 12u);  // the quad's two triangles, then two
  const std::vector<double> uv = Values(*Find(mesh.cornerAttributes, "uv"));
  // Corners of the fan: (1 2 3) (1 3 4) (2 5 3) (1 2 5).
  EXPECT_EQ(std::vector<double>(uv.begin(), uv.begin() + 12),
            (std::vector<double>{0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0.5, 1.0 / 3.0}));
  // Corner c has its pair at 2 * c. The second face begins at corner 6, after the six corners of
  // the quad's two triangles, so its u is at 12 and its third corner's at 16; the last face begins
  // at corner 9, hence 18.
  EXPECT_EQ(uv[12], 0.5);           // 2/4
  EXPECT_TRUE(std::isnan(uv[16]));  // 3//2 has no texture vertex
  EXPECT_TRUE(std::isnan(uv[18]));  // f 1 2 5 has none
  const std::vector<double> normal = Values(*Find(mesh.cornerAttributes, "normal"));
  // Corner 8 is the 3//2 one: it has a normal though it has no texture vertex, and its z comes
  // from the second vn line.
  EXPECT_EQ(normal[3 * 8 + 2], -1.0);
  const VexCldMeshAttribute* group = Find(mesh.triangleAttributes, "group");
  ASSERT_NE(group, nullptr);
  std::vector<std::string> groups;
  // A label column stores in each triangle an index into its labels, so the text takes two steps
  // to reach. The last face has no g line of its own and is still in "right".
  for (std::size_t t = 0; t < 4; ++t) groups.push_back(group->labels[static_cast<std::size_t>(group->Get(t, 0))]);
  EXPECT_EQ(groups, (std::vector<std::string>{"left", "left", "right", "right"}));
  const VexCldMeshAttribute* smoothing = Find(mesh.triangleAttributes, "smoothing");
  // The smoothing value "off" is kept as label text like any other, not as a missing value.
  EXPECT_EQ(smoothing->labels[static_cast<std::size_t>(smoothing->Get(3, 0))], "off");
  EXPECT_EQ(mesh.materialLibraries, std::vector<std::string>{"parts.mtl"});
  // Index 9 is 3 * 3 + 0, the red of the fourth vertex.
  EXPECT_EQ(Values(*Find(mesh.vertexAttributes, "colour"))[9], 0.25);
}

// A label or library name that ends in a backslash (before blanks, so that the reader does
// not take it for a continuation) cannot be written so: it is written without it, and joins
// no line to it (found by the fuzzer: the face after such a group was lost on the next read).
TEST(AttributesTest, ObjTextEndingInABackslashJoinsNoLineWhenWritten) {
  // After C++ escaping, the library line is a, backslash, tab, and the group line is left,
  // backslash, carriage return, tab. The blanks keep the backslash away from the line end, and the
  // empty line after each keeps the next statement apart on this first read.
  const std::string bytes = "mtllib a\\\t\n\nv 0 0 0\nv 1 0 0\nv 0 1 0\ng left\\\r\t\n\nf 1 2 3\ng b\nf 1 3 2\n";
  const MeshData mesh = ReadMeshFromMemory(bytes.data(), bytes.size(), Format::Obj, "a.obj");
  ASSERT_EQ(mesh.corners.size(), 6u);
  const std::string written = WriteMeshToMemory(mesh, Format::Obj);
  const MeshData back = ReadMeshFromMemory(written.data(), written.size(), Format::Obj, "b.obj");
  // A newline swallowed after the group name would pull "f 1 2 3" into the label and leave three
  // corners; the written text is printed on failure to show it.
  ASSERT_EQ(back.corners.size(), 6u) << written;
  EXPECT_EQ(back.materialLibraries, std::vector<std::string>{"a"});
  const VexCldMeshAttribute* group = Find(back.triangleAttributes, "group");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->labels[static_cast<std::size_t>(group->Get(0, 0))], "left");
  EXPECT_EQ(group->labels[static_cast<std::size_t>(group->Get(1, 0))], "b");
}

// What another format holds keeps its values; the rest is named.
TEST(AttributesTest, OtherFormatsKeepTheValuesTheyHoldAndNameTheRest) {
  const std::string bytes = PlyBigEndian();
  const MeshData mesh = ReadMeshFromMemory(bytes.data(), bytes.size(), Format::Ply, "a.ply");
  struct Case {
    Format format;
    std::vector<const char*> kept;
    std::vector<std::string> lost;
  };
  // The lost lists are compared in full, so their order matters: vertex columns first, then
  // triangle columns, then the face colours. OFF has a place for face colours, so they are not on
  // its list.
  const Case cases[] = {
      {Format::Off, {"normal", "colour", "uv"}, {"vertex attribute \"quality\"", "triangle attribute \"material\""}},
      {Format::Obj, {"normal", "uv"}, {"vertex attribute \"colour\"", "vertex attribute \"quality\"", "triangle attribute \"material\"", "face colours"}},
      {Format::Stl, {}, {"vertex attribute \"normal\"", "vertex attribute \"colour\"", "vertex attribute \"uv\"", "vertex attribute \"quality\"", "triangle attribute \"material\"", "face colours"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vexcld::io::FormatName(c.format));
    EXPECT_EQ(GetUnwritableParts(mesh, c.format), c.lost);
    const std::string written = WriteMeshToMemory(mesh, c.format);
    const MeshData back = ReadMeshFromMemory(written.data(), written.size(), c.format, "b");
    for (const char* name : c.kept) {
      const VexCldMeshAttribute* was = Find(mesh.vertexAttributes, name);
      const VexCldMeshAttribute* is = Find(back.vertexAttributes, name);
      // Normals and texture coordinates of an OBJ belong to face corners, so what left as a vertex
      // column returns as a corner column.
      if (is == nullptr) is = Find(back.cornerAttributes, name);
      ASSERT_NE(is, nullptr) << name;
      std::vector<double> values = Values(*is);
      // The product is evaluated left to right and equals corners.size(). For this quad that is 6
      // corners against 4 vertices, so the record count alone tells a corner column from a vertex
      // column.
      if (is->Count() == 3 * back.corners.size() / 3 && is->Count() != back.coordinates.size() / 3) {
        // Corner values (OBJ): the value of each corner's vertex.
        std::vector<double> perVertex(Values(*was).size());
        for (std::size_t c2 = 0; c2 < back.corners.size(); ++c2) {
          for (int k = 0; k < is->components; ++k) {
            // Moves each corner's values to the slot of its vertex: a corner at vertex 2 with
            // three components fills slots 6 to 8. Vertices 0 and 2 are in both triangles and are
            // filled twice, the later corner winning. The quad reaches all four vertices, so no
            // slot is left at its initial 0.
            perVertex[static_cast<std::size_t>(back.corners[c2] * is->components + k)] = values[c2 * static_cast<std::size_t>(is->components) + static_cast<std::size_t>(k)];
          }
        }
        values = perVertex;
      }
      // The comparison is of exact values as doubles, not of types: a format may bring a column
      // back in another type as long as no value changes.
      EXPECT_EQ(values, Values(*was)) << name;
    }
  }
  // A value no decimal can hold leaves its column out of the text formats, named.
  MeshData nan = mesh;
  VexCldMeshAttribute& normal = nan.vertexAttributes[0];
  // One NaN, the y of vertex 2, is enough to exclude the whole column. The change is made in a
  // copy, because mesh is written again below.
  normal.Set(2, 1, std::nan(""));
  for (const Format format : {Format::Obj, Format::Off}) {
    const std::vector<std::string> lost = GetUnwritableParts(nan, format);
    EXPECT_EQ(lost.front(), "vertex attribute \"normal\"");
    const std::string written = WriteMeshToMemory(nan, format);
    EXPECT_EQ(Find(ReadMeshFromMemory(written.data(), written.size(), format, "d").vertexAttributes, "normal"), nullptr);
  }
  const std::string off = WriteMeshToMemory(mesh, Format::Off);
  const MeshData back = ReadMeshFromMemory(off.data(), off.size(), Format::Off, "c.off");
  // The byte colours that were in faceColours return from OFF as a triangle column with the same
  // numbers, once for each triangle of the quad.
  EXPECT_EQ(Values(*Find(back.triangleAttributes, "colour")), (std::vector<double>{7, 8, 9, 7, 8, 9}));
}

TEST(AttributesTest, WhatAReaderCannotKeepIsNamed) {
  struct Case {
    const char* name;
    Format format;
    std::string bytes;
    std::string phrase;
  };
  // In the cases where just some records carry a value, the column is dropped whole rather than
  // filled up. In NOffShortNormals the three vertices have one, two and no normal values; in
  // ObjColoursOnSome one vertex of three has a colour.
  const Case cases[] = {
      {"PlyListAndElement", Format::Ply,
       "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
       "element face 1\nproperty list uchar int vertex_indices\nproperty list uchar int flags\n"
       "element edge 2\nproperty int a\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 0\n0\n1\n",
       "the PLY list property \"flags\" of \"face\"; the PLY element \"edge\" (2 records)"},
      {"OffFaceColoursOnSome", Format::Off, "OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 1 2 3\n3 0 2 1\n",
       "the OFF face colour values (not alike on every face)"},
      // A keyword that promises values the vertex lines do not give (found by the fuzzer: the
      // missing uv was once read from before the line's values).
      {"StOffWithoutUv", Format::Off, "STOFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
       "the OFF vertex uv values (not alike on every vertex)"},
      {"NOffShortNormals", Format::Off, "NOFF\n3 1 0\n0 0 0 1\n1 0 0 0 1\n0 1 0\n3 0 1 2\n",
       "the OFF vertex normal values (not alike on every vertex)"},
      {"ObjColoursOnSome", Format::Obj, "v 0 0 0 1 1 1\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
       "the colours of 1 of 3 OBJ vertices (kept only when every vertex has one)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MeshData mesh = ReadMeshFromMemory(c.bytes.data(), c.bytes.size(), c.format, "a");
    std::string joined;
    // Joining the phrases lets one comparison check their text, number and order;
    // PlyListAndElement yields two.
    for (const std::string& phrase : mesh.notKept) joined += (joined.empty() ? "" : "; ") + phrase;
    EXPECT_EQ(joined, c.phrase);
    // A refused attribute must not leave a partly filled column behind.
    EXPECT_TRUE(mesh.triangleAttributes.empty() && mesh.vertexAttributes.empty());
  }
}

// Columns of no records (a label statement before no face): empty, and written back as such
// (the copy of no bytes once handed a null pointer on).
TEST(AttributesTest, ColumnsOfNoRecordsReadAndWrite) {
  const std::string bytes = "v 0 0 0\ng a\nusemtl m\n";
  const MeshData mesh = ReadMeshFromMemory(bytes.data(), bytes.size(), Format::Obj, "a.obj");
  // The g and usemtl statements create their columns even though no face follows to give them a
  // record.
  EXPECT_EQ(Names(mesh.triangleAttributes), (std::vector<std::string>{"group", "material"}));
  EXPECT_TRUE(mesh.triangleAttributes[0].values.empty());
  const std::string written = WriteMeshToMemory(mesh, Format::Obj);
  EXPECT_EQ(ReadMeshFromMemory(written.data(), written.size(), Format::Obj, "b").coordinates, mesh.coordinates);
}

TEST(AttributesTest, MalformedAttributesAreErrorsAndBadColumnsAreRefused) {
  struct Case {
    Format format;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {Format::Obj, "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/2 3/1\n", "a: line 5: texture index 2 is out of range (the file has 1)"},
      {Format::Obj, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1//-1 2 3\n", "a: line 4: normal index -1 refers before the first one"},
      {Format::Obj, "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt nan 0\n", "a: line 4: a texture coordinate is not a finite number"},
      {Format::Ply,
       "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\nproperty float z\n"
       "property uchar red\nend_header\n0 0 0 256\n",
       "a: line 9: value 256 of property \"red\" is out of its type's range"},
  };
  for (const Case& c : cases) {
    try {
      ReadMeshFromMemory(c.bytes.data(), c.bytes.size(), c.format, "a");
      // Reached just when the read did not throw, which would otherwise let the case pass
      // unnoticed.
      ADD_FAILURE() << "read " << c.bytes;
    } catch (const Error& error) {
      EXPECT_EQ(error.GetKind(), Error::Kind::Malformed);
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  MeshData mesh;
  mesh.coordinates = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  mesh.corners = {0, 1, 2};
  VexCldMeshAttribute short_column;
  short_column.name = "normal";
  short_column.components = 3;
  // Two records for three vertices: the writer must refuse a column whose record count does not
  // match the mesh.
  short_column.Resize(2);
  mesh.vertexAttributes.push_back(short_column);
  EXPECT_THROW(WriteMeshToMemory(mesh, Format::Ply), Error);
  // The short column has to go, or it could cause the next throw in place of the label.
  mesh.vertexAttributes.clear();
  VexCldMeshAttribute label;
  label.name = "group";
  label.type = VexCldValueType::kInt32;
  label.labels = {"a"};
  // One record for the one triangle, so the count is right and the label index is the sole fault:
  // with one label, 0 is the last valid index.
  label.Resize(1);
  label.Set(0, 0, 1);  // past the labels
  mesh.triangleAttributes.push_back(label);
  EXPECT_THROW(WriteMeshToMemory(mesh, Format::Obj), Error);
}

// Polygons come back whole from every format but STL, with their face and corner values; a
// run of triangles that no longer forms its fan is written as triangles.
TEST(AttributesTest, PolygonsAreWrittenWholeWhileTheirTrianglesFormTheirFans) {
  const std::string obj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\nvt 0 0\nvt 1 0\n"
                          "f 1/1 2/2 3/1 4/2\nf 2 5 6\nf 2/2 5/1 6/2 3/1\n";
  const MeshData mesh = ReadMeshFromMemory(obj.data(), obj.size(), Format::Obj, "a.obj");
  // The list holds pairs of first triangle and triangle count. The first quad is triangles 0 and
  // 1, the last one 3 and 4; triangle 2 was a face by itself and is not listed.
  EXPECT_EQ(mesh.polygons, (std::vector<int>{0, 2, 3, 2}));
  for (const Format format : {Format::Obj, Format::Ply, Format::Off}) {
    SCOPED_TRACE(vexcld::io::FormatName(format));
    const std::string written = WriteMeshToMemory(mesh, format);
    const MeshData back = ReadMeshFromMemory(written.data(), written.size(), format, "b");
    EXPECT_EQ(back.polygons, mesh.polygons);
    EXPECT_EQ(back.corners, mesh.corners);
    if (format == Format::Obj) ExpectSameColumns(back.cornerAttributes, mesh.cornerAttributes);
  }
  MeshData broken = mesh;
  // Corners 3 to 5 go from (0 2 3) to (2 0 3), which no longer starts at the fan's first vertex
  // and winds the other way.
  std::swap(broken.corners[3], broken.corners[4]);  // the quad's second triangle, turned
  const std::string written = WriteMeshToMemory(broken, Format::Off);
  const MeshData back = ReadMeshFromMemory(written.data(), written.size(), Format::Off, "c");
  // The first pair is gone, while the last quad is still at triangle 3, because the broken quad is
  // written as two triangles in the same place.
  EXPECT_EQ(back.polygons, (std::vector<int>{3, 2}));
  EXPECT_EQ(back.corners, broken.corners);
  // The runs cover triangles 0 to 1 and 1 to 2, so triangle 1 would belong to two polygons. Such a
  // list is refused, unlike a run that merely fails to form a fan.
  broken.polygons = {0, 2, 1, 2};  // overlapping runs
  EXPECT_THROW(WriteMeshToMemory(broken, Format::Off), Error);
}

}  // namespace
