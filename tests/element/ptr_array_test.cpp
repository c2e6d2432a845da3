// The pointer array: growth, bounds tests, ordered removal.
#include "element/ptr_array.h"

#include <gtest/gtest.h>


// Exercises the array on stack integers: storage appears with the first Add and grows by eight
// slots, and Get hands back the stored addresses themselves.
TEST(PtrArray, GrowsEightSlotsAtATime) {
  PtrArray<int> array;
  EXPECT_EQ(0, array.capacity);
  EXPECT_EQ(nullptr, array.items);
  int values[17];
  EXPECT_EQ(0, array.Add(&values[0]));
  EXPECT_EQ(8, array.capacity);
  for (int i = 1; i < 8; ++i) array.Add(&values[i]);
  // All eight slots are taken here, so this Add doubles the capacity to 16 and returns index 8.
  EXPECT_EQ(8, array.Add(&values[8]));
  EXPECT_EQ(16, array.capacity);
  EXPECT_EQ(9, array.count);
  EXPECT_EQ(&values[8], array.Get(8));
}

TEST(PtrArray, GetAndRemoveAreBoundsTested) {
  PtrArray<int> array;
  int a = 1, b = 2, c = 3;
  array.Add(&a);
  array.Add(&b);
  array.Add(&a);
  array.Add(&c);
  EXPECT_EQ(nullptr, array.Get(-1));
  EXPECT_EQ(nullptr, array.Get(array.count));

  array.Remove(&a);  // only the first occurrence goes
  ASSERT_EQ(3, array.count);
  EXPECT_EQ(&b, array.Get(0));
  EXPECT_EQ(&a, array.Get(1));
  EXPECT_EQ(&c, array.Get(2));

  int stranger = 9;
  array.Remove(&stranger);
  array.RemoveAt(-1);
  // Index 3 equals the count, one past the last item, so it changes nothing, as with -1 and the
  // unknown pointer.
  array.RemoveAt(3);
  EXPECT_EQ(3, array.count);
  array.RemoveAt(0);
  EXPECT_EQ(&a, array.Get(0));
  EXPECT_EQ(&c, array.Get(1));
  EXPECT_EQ(2, array.count);
}
