// The handle list: linking, removal, moves, clearing and nested iterations.
#include <gtest/gtest.h>

#include <vector>

#include "model/handle_list.h"

namespace {

// An item as an owner declares it: the links, then its own data.
struct TestItem {
  HandleListLinks links;
  LONG value;
  WCHAR name[10];
};

// The values of the items in list order, by one full iteration.
std::vector<LONG> Values(HandleList* list) {
  std::vector<LONG> values;
  EXPECT_EQ(1, ListPushIterator(list));
  while (LPVOID item = ListNextForward(list)) values.push_back(static_cast<TestItem*>(item)->value);
  EXPECT_EQ(nullptr, list->iteratorTop) << "the end closes the iteration";
  return values;
}

// Follows the previous links from the last item, to check both directions agree.
std::vector<LONG> ValuesBackward(const HandleList* list) {
  std::vector<LONG> values;
  for (HGLOBAL item = list->last; item != NULL;) {
    TestItem* data = static_cast<TestItem*>(item);
    values.insert(values.begin(), data->value);
    item = data->links.previous;
  }
  return values;
}

HGLOBAL Append(HandleList* list, LONG value) {
  HGLOBAL item = ListAppendNew(list);
  EXPECT_NE(nullptr, item);
  if (item != NULL) static_cast<TestItem*>(item)->value = value;
  return item;
}

class HandleListTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(&list_, ListInit(&list_, sizeof(TestItem))); }
  void TearDown() override { EXPECT_EQ(1, ListClear(&list_)); }
  HandleList list_;
};

TEST_F(HandleListTest, AppendedItemsAreZeroedAndLinkedInOrder) {
  EXPECT_EQ(std::vector<LONG>{}, Values(&list_));
  HGLOBAL a = ListAppendNew(&list_);
  ASSERT_NE(nullptr, a);
  TestItem* item = static_cast<TestItem*>(a);
  EXPECT_EQ(0, item->value);
  EXPECT_EQ(0, item->name[9]);
  item->value = 1;
  Append(&list_, 2);
  HGLOBAL c = Append(&list_, 3);
  EXPECT_EQ(3, list_.count);
  EXPECT_EQ(a, list_.first);
  EXPECT_EQ(c, list_.last);
  EXPECT_EQ(c, list_.lastAdded);
  EXPECT_EQ((std::vector<LONG>{1, 2, 3}), Values(&list_));
  EXPECT_EQ((std::vector<LONG>{1, 2, 3}), ValuesBackward(&list_));
}

TEST_F(HandleListTest, RemoveAndMoveToFront) {
  HGLOBAL a = Append(&list_, 1);
  HGLOBAL b = Append(&list_, 2);
  HGLOBAL c = Append(&list_, 3);

  // The middle, then the ends: the neighbours and first/last are repaired each time.
  EXPECT_EQ(1, ListRemove(&list_, b));
  EXPECT_EQ(static_cast<UINT>(GMEM_INVALID_HANDLE), GlobalFlags(b)) << "the item is freed";
  EXPECT_EQ((std::vector<LONG>{1, 3}), Values(&list_));
  EXPECT_EQ((std::vector<LONG>{1, 3}), ValuesBackward(&list_));
  EXPECT_EQ(c, list_.lastAdded);

  EXPECT_EQ(1, ListMoveToFront(&list_, c));
  EXPECT_EQ((std::vector<LONG>{3, 1}), Values(&list_));
  EXPECT_EQ((std::vector<LONG>{3, 1}), ValuesBackward(&list_));
  EXPECT_EQ(c, list_.lastAdded);
  EXPECT_EQ(2, list_.count);

  // Removing the item linked in last clears lastAdded.
  EXPECT_EQ(1, ListRemove(&list_, c));
  EXPECT_EQ(nullptr, list_.lastAdded);
  EXPECT_EQ(a, list_.first);
  EXPECT_EQ(a, list_.last);
  EXPECT_EQ(1, ListRemove(&list_, a));
  EXPECT_EQ(nullptr, list_.first);
  EXPECT_EQ(nullptr, list_.last);
  EXPECT_EQ(0, list_.count);
}

TEST_F(HandleListTest, ItemsOfAnotherListAreRefused) {
  HandleList other;
  ListInit(&other, sizeof(TestItem));
  HGLOBAL foreign = Append(&other, 9);
  Append(&list_, 1);
  Append(&list_, 2);

  EXPECT_EQ(0, ListRemove(&list_, foreign));
  EXPECT_EQ(0, ListMoveToFront(&list_, foreign));
  EXPECT_EQ(0, ListRemove(&list_, NULL));
  EXPECT_EQ(0, ListRemove(NULL, foreign));
  EXPECT_EQ(2, list_.count);
  EXPECT_EQ((std::vector<LONG>{1, 2}), Values(&list_));
  EXPECT_EQ((std::vector<LONG>{9}), Values(&other));
  EXPECT_EQ(1, ListClear(&other));
}

TEST_F(HandleListTest, NestedIterationsOverOneList) {
  for (LONG v = 1; v <= 3; v++) Append(&list_, v);
  std::vector<LONG> pairs;
  ASSERT_EQ(1, ListPushIterator(&list_));
  while (LPVOID outer = ListNextForward(&list_)) {
    ASSERT_EQ(1, ListPushIterator(&list_));
    while (LPVOID inner = ListNextForward(&list_)) {
      pairs.push_back(static_cast<TestItem*>(outer)->value * 10 + static_cast<TestItem*>(inner)->value);
    }
  }
  EXPECT_EQ((std::vector<LONG>{11, 12, 13, 21, 22, 23, 31, 32, 33}), pairs);

  // Leaving the inner loop early leaves the outer one where it was.
  pairs.clear();
  ASSERT_EQ(1, ListPushIterator(&list_));
  while (LPVOID outer = ListNextForward(&list_)) {
    ASSERT_EQ(1, ListPushIterator(&list_));
    LPVOID inner = ListNextForward(&list_);
    pairs.push_back(static_cast<TestItem*>(outer)->value * 10 + static_cast<TestItem*>(inner)->value);
    EXPECT_EQ(1, ListPopIterator(&list_));
  }
  EXPECT_EQ((std::vector<LONG>{11, 21, 31}), pairs);
  EXPECT_EQ(nullptr, list_.iteratorTop);
}

TEST_F(HandleListTest, EndOfIterationAndStrayCalls) {
  Append(&list_, 1);
  ASSERT_EQ(1, ListPushIterator(&list_));
  EXPECT_NE(nullptr, ListNextForward(&list_));
  EXPECT_EQ(nullptr, ListNextForward(&list_));  // the end, once: the iteration closes
  EXPECT_EQ(nullptr, ListNextForward(&list_));  // no iteration open any more
  EXPECT_EQ(0, ListPopIterator(&list_));

  EXPECT_EQ(nullptr, ListInit(NULL, 16));
  EXPECT_EQ(nullptr, ListAppendNew(NULL));
  EXPECT_EQ(0, ListPushIterator(NULL));
  EXPECT_EQ(nullptr, ListNextForward(NULL));
  EXPECT_EQ(0, ListPopIterator(NULL));
  EXPECT_EQ(0, ListClear(NULL));
}

TEST_F(HandleListTest, ClearFreesItemsAndOpenIterations) {
  std::vector<HGLOBAL> items;
  for (LONG v = 1; v <= 4; v++) items.push_back(Append(&list_, v));
  ASSERT_EQ(1, ListPushIterator(&list_));
  ASSERT_NE(nullptr, ListNextForward(&list_));
  ASSERT_EQ(1, ListPushIterator(&list_));
  HLOCAL inner = list_.iteratorTop;
  HLOCAL outer = static_cast<HandleListIterator*>(inner)->enclosing;
  // Iterations left open are closed by the clear: their frames are freed with the items.
  EXPECT_EQ(1, ListClear(&list_));
  EXPECT_EQ(static_cast<UINT>(LMEM_INVALID_HANDLE), LocalFlags(inner));
  EXPECT_EQ(static_cast<UINT>(LMEM_INVALID_HANDLE), LocalFlags(outer));
  for (HGLOBAL item : items) EXPECT_EQ(static_cast<UINT>(GMEM_INVALID_HANDLE), GlobalFlags(item));
  EXPECT_EQ(0, list_.count);
  EXPECT_EQ(nullptr, list_.first);
  EXPECT_EQ(nullptr, list_.iteratorTop);
  EXPECT_EQ(static_cast<LONG>(sizeof(TestItem)), list_.itemSize);
  // The list is usable again.
  Append(&list_, 5);
  EXPECT_EQ((std::vector<LONG>{5}), Values(&list_));
}

TEST(HandleList, ItemSizeTooSmallForTheLinks) {
  HandleList list;
  ListInit(&list, sizeof(HandleListLinks) - 1);
  EXPECT_EQ(nullptr, ListAppendNew(&list));
  EXPECT_EQ(0, list.count);
  ListInit(&list, sizeof(HandleListLinks));
  HGLOBAL item = ListAppendNew(&list);
  EXPECT_NE(nullptr, item);
  EXPECT_EQ(1, ListClear(&list));
}

}  // namespace
