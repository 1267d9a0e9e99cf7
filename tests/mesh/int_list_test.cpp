// The paged list: positions, page booking, table growth, memory count and its errors.
#include <gtest/gtest.h>

#include <VexCldMeshCleaner>
#include <VexFoundation/VexError.h>
#include <VexFoundation/VexKelMemory.h>

namespace {

void ExpectIndexError(const VexCldIntList& list, int i, int high) {
  try {
    (void)list.Get(i);
    ADD_FAILURE() << "Get(" << i << ") did not raise";
  } catch (const VexError& error) {
    EXPECT_EQ(error.GetKind(), VexErrorKind::IndexOutOfRange);
    EXPECT_EQ(error.GetIndex(), i);
    EXPECT_EQ(error.GetLow(), 1);
    EXPECT_EQ(error.GetHigh(), high);
    EXPECT_STREQ(error.GetFile(), "ProtectedInterfaces/VexCldMeshCleaner");
    EXPECT_EQ(error.GetLine(), 24);
  }
}

TEST(IntList, NewListIsEmptyAndRaisesOnAnyIndex) {
  VexCldIntList list(1024);
  EXPECT_EQ(list.Size(), 0);
  EXPECT_EQ(list.GetDynamicMemoryBytes(), 0u);
  ExpectIndexError(list, 1, 1);
  ExpectIndexError(list, 0, 1);
}

TEST(IntList, OneAppendBooksTheTableAndOnePage) {
  VexCldIntList list(1024);
  EXPECT_EQ(list.Append(42), 1);
  EXPECT_EQ(list.Get(1), 42);
  EXPECT_EQ(list.GetDynamicMemoryBytes(), 100u * 8u + 1024u * 4u);
  ExpectIndexError(list, 0, 2);
  ExpectIndexError(list, -1, 2);
  ExpectIndexError(list, 2, 2);
}

struct PagingCase {
  unsigned int pageSize;
  int appends;
  std::uint64_t tableEntries;
  std::uint64_t pages;
};

class IntListPaging : public ::testing::TestWithParam<PagingCase> {};

TEST_P(IntListPaging, BooksPagesAndGrowsTheTableByHundred) {
  const PagingCase c = GetParam();
  VexCldIntList list(c.pageSize);
  for (int i = 0; i < c.appends; ++i) ASSERT_EQ(list.Append(i * 7), i + 1);
  EXPECT_EQ(list.GetDynamicMemoryBytes(), c.tableEntries * 8u + c.pages * c.pageSize * 4u);
  // Elements never move: every position still holds what was appended there.
  for (int i = 1; i <= c.appends; ++i) ASSERT_EQ(list.Get(i), (i - 1) * 7);
  ExpectIndexError(list, c.appends + 1, c.appends + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, IntListPaging,
    ::testing::Values(PagingCase{1024, 1024, 100, 1},            // last slot of page 1
                      PagingCase{1024, 1025, 100, 2},            // the 1025th books page 2
                      PagingCase{1024, 100 * 1024, 100, 100},    // table full
                      PagingCase{1024, 100 * 1024 + 1, 200, 101},  // table grows to 200
                      PagingCase{8192, 8193, 100, 2}),
    [](const auto& info) {
      return "pages" + std::to_string(info.param.pageSize) + "_appends" +
             std::to_string(info.param.appends);
    });

TEST(IntList, ClearEmptiesAndTheListCanBeReused) {
  VexCldIntList list(8192);
  EXPECT_EQ(list.Clear(), 1);  // on an empty list: changes nothing
  EXPECT_EQ(list.Size(), 0);
  for (int i = 0; i < 10000; ++i) list.Append(i);
  EXPECT_EQ(list.Clear(), 1);
  EXPECT_EQ(list.Size(), 0);
  EXPECT_EQ(list.GetDynamicMemoryBytes(), 0u);
  EXPECT_EQ(list.Append(5), 1);
  EXPECT_EQ(list.Get(1), 5);
}

TEST(IntList, HeapListIsReleasedThroughTheBase) {
  VexKelVirtual* list = new VexCldIntList(1024);
  static_cast<VexCldIntList*>(list)->Append(1);
  EXPECT_EQ(list->GetDynamicMemoryBytes(), 4896u);
  EXPECT_STREQ(list->GetMetaClass().GetName(), "VexKelVirtual");
  delete list;  // the leak checker of the sanitizer build sees the pages otherwise
}

TEST(IntList, BookingFailurePassesThroughAndKeepsTheList) {
  VexCldIntList list(1024);
  for (int i = 0; i < 1024; ++i) list.Append(i);
  VexKelemSetFailureCountdown(0);
  EXPECT_THROW(list.Append(1), std::bad_alloc);
  VexKelemSetFailureCountdown(-1);
  EXPECT_EQ(list.Size(), 1024);
  EXPECT_EQ(list.Append(77), 1025);
  EXPECT_EQ(list.Get(1025), 77);
}

}  // namespace
