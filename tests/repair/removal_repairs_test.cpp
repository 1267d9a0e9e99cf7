// The four removal repairs: which RemoveTriangle calls they make, in which order, and what
// they answer. The array stays the caller's and unchanged.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hand_mesh.h"

namespace {

using Repair = unsigned char (VexCldMeshCleaner::*)(int, int*&);

struct RepairCase {
  const char* name;
  Repair repair;
  int count;
  std::vector<int> array;
  unsigned char result;
  std::vector<int> removed;  // in call order
};

class RemovalRepair : public ::testing::TestWithParam<RepairCase> {};

TEST_P(RemovalRepair, RemovesThePositiveIdsItIsGiven) {
  const RepairCase& c = GetParam();
  HandMesh mesh;  // RemoveTriangle only logs: the repairs read nothing of the mesh
  VexCldMeshCleaner cleaner(&mesh);
  std::vector<int> array = c.array;
  int* pointer = array.data();
  EXPECT_EQ((cleaner.*c.repair)(c.count, pointer), c.result);
  std::vector<std::string> expected;
  for (int t : c.removed) expected.push_back("RemoveTriangle " + std::to_string(t));
  EXPECT_EQ(mesh.edits, expected);
  EXPECT_EQ(pointer, array.data());
  EXPECT_EQ(array, c.array);
}

const auto kDuplicated = &VexCldMeshCleaner::FixDuplicatedTriangles;
const auto kCorrupted = &VexCldMeshCleaner::FixCorruptedTriangles;
const auto kMultiLayer = &VexCldMeshCleaner::FixMultiLayerTriangles;
const auto kPairs = &VexCldMeshCleaner::FixNonOrientableTriangles;

INSTANTIATE_TEST_SUITE_P(
    Cases, RemovalRepair,
    ::testing::Values(
        RepairCase{"SkipsZero", kDuplicated, 3, {2, 0, 5}, 1, {2, 5}},
        RepairCase{"RepeatsAndGoneIdsAreAskedAgain", kDuplicated, 3, {4, 4, -2}, 1, {4, 4}},
        RepairCase{"CountZero", kCorrupted, 0, {1, 2}, 0, {}},
        RepairCase{"CountNegative", kCorrupted, -1, {1, 2}, 0, {}},
        RepairCase{"OnlyNonPositive", kCorrupted, 2, {0, -3}, 0, {}},
        RepairCase{"ReadsOnlyCount", kMultiLayer, 2, {4, 5, 6}, 1, {4, 5}},  // layers, not length
        RepairCase{"PairsInRecordOrder", kPairs, 2, {0, 1, 2, 0, 2, 7}, 1, {1, 2, 2, 7}},
        RepairCase{"PairNotMarkedZero", kPairs, 1, {1, 3, 4}, 0, {}},
        RepairCase{"PairWithOneId", kPairs, 1, {0, 0, 9}, 1, {9}},
        RepairCase{"PairsCountZero", kPairs, 0, {0, 1, 2}, 0, {}}),
    [](const ::testing::TestParamInfo<RepairCase>& info) { return std::string(info.param.name); });

TEST(RemovalRepairs, NoMeshOrNoArray) {
  int array[3] = {1, 2, 3};
  int* pointer = array;
  int* none = nullptr;
  VexCldMeshCleaner detached(nullptr);
  HandMesh mesh;
  VexCldMeshCleaner cleaner(&mesh);
  for (Repair repair : {kCorrupted, kDuplicated, kMultiLayer, kPairs}) {
    EXPECT_EQ((detached.*repair)(1, pointer), 0);
    EXPECT_EQ((cleaner.*repair)(1, none), 0);
  }
  EXPECT_TRUE(mesh.edits.empty());
}

}  // namespace
