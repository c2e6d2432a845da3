// Servo-joint tables and joint-name lookup.
#include "motion/joint_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Walks the rows up to the one whose id is -1, which is not collected. The table carries no
// length, so a table without that end row would send the loop past its storage.
std::vector<int32_t> Ids(const JointInfo* table) {
  std::vector<int32_t> ids;
  for (const JointInfo* row = table; row->id != -1; ++row) ids.push_back(row->id);
  return ids;
}

TEST(JointTables, RowsInTableOrder) {
  // Comparing whole vectors makes a missing, extra or moved row fail. The order is not numeric: 9
  // stands before 8 here, and in the ERS-310 table 24 stands between 4 and 5.
  EXPECT_EQ((std::vector<int32_t>{4, 5, 6, 7, 9, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                  22, 23}),
            Ids(JointTable210));
  EXPECT_EQ((std::vector<int32_t>{4, 5, 6, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}),
            Ids(JointTable220));
  EXPECT_EQ((std::vector<int32_t>{4, 24, 5, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}),
            Ids(JointTable310));
  EXPECT_EQ((std::vector<int32_t>{4, 5, 6, 7, 9, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                  22, 23, 24}),
            Ids(JointLabels));
  // The ERS-220 rows are the ERS-210's, names and ranges alike.
  for (const JointInfo* row = JointTable220; row->id != -1; ++row) {
    SCOPED_TRACE(row->id);
    // Matched by id because row positions differ: the ERS-220 table goes from 6 straight to 10, so
    // joint 10 is its fourth row but the ERS-210's seventh. The assertion on the next line stops
    // the test before a null row is read.
    const JointInfo* same = FindJointRow(JointTable210, row->id);
    ASSERT_NE(nullptr, same);
    EXPECT_STREQ(same->name, row->name);
    EXPECT_EQ(same->minimum, row->minimum);
    EXPECT_EQ(same->maximum, row->maximum);
  }
}

// Rows whose names and ranges differ between joints that look alike.
TEST(JointTables, NamesAndRanges) {
  const struct {
    const JointInfo* table;
    int32_t id;
    const char* name;
    int32_t minimum;
    int32_t maximum;
  } kRows[] = {
      {JointTable210, 7, "PRM:/r1/c1/c2/c3/c4-Joint2:j4", -47, -3},
      {JointTable210, 9, "PRM:/r1/c1/c2/c3/e1-Joint3:j5", -90, 0},
      {JointTable210, 12, "PRM:/r2/c1/c2/c3-Joint2:j3", -17, 137},
      {JointTable210, 13, "PRM:/r3/c1-Joint2:j1", -117, 107},
      {JointTable210, 15, "PRM:/r3/c1/c2/c3-Joint2:j3", -17, 147},
      {JointTable210, 23, "PRM:/r6/c2-Joint2:j2", -22, 22},
      {JointTable310, 4, "PRM:/r1/c1-Joint2:11", -25, 12},
      {JointTable310, 24, "PRM:/r1/c1/c2-Joint2:12", -32, 0},
      {JointTable310, 5, "PRM:/r1/c1/c2/c3-Joint2:13", -68, 68},
      {JointTable310, 10, "PRM:/r2/c1-Joint2:21", -90, 106},
      {JointTable310, 13, "PRM:/r3/c1-Joint2:31", -106, 90},
      {JointTable310, 20, "PRM:/r5/c1/c2-Joint2:52", -7, 77},
      {JointTable310, 21, "PRM:/r5/c1/c2/c3-Joint2:53", -16, 107},
  };
  for (const auto& c : kRows) {
    SCOPED_TRACE(c.name);
    const JointInfo* row = FindJointRow(c.table, c.id);
    ASSERT_NE(nullptr, row);
    EXPECT_STREQ(c.name, row->name);
    EXPECT_EQ(c.minimum, row->minimum);
    EXPECT_EQ(c.maximum, row->maximum);
  }
  // The ERS-310 table has 15 joints, so index 15 is the end row. Its id of -1 is what loops such
  // as the one in Ids stop at.
  const JointInfo* end = JointTable310 + 15;
  EXPECT_EQ(-1, end->id);
  EXPECT_STREQ("", end->name);
  EXPECT_EQ(-1, end->minimum);
  EXPECT_EQ(-1, end->maximum);
}

TEST(JointTables, FindJointId) {
  // Letter case does not matter, but the table does: the name ending in "Joint2:11" is joint 4 for
  // the ERS-310 and unknown to the ERS-210. An unknown name gives -1, the same value as the end
  // row's id.
  const struct {
    const char* name;
    const JointInfo* table;
    int32_t id;
  } kCases[] = {
      {"PRM:/r1/c1-Joint2:j1", JointTable210, 4},
      {"prm:/r1/c1-joint2:j1", JointTable210, 4},
      {"PRM:/r1/c1/c2/c3/e2-Joint3:j6", JointTable210, 8},
      {"PRM:/r1/c1/c2-Joint2:12", JointTable310, 24},
      {"PRM:/r1/c1-Joint2:11", JointTable310, 4},
      {"PRM:/r1/c1-Joint2:11", JointTable210, -1},
      {"PRM:/r6/c1-Joint2:j1", JointTable220, -1},
      {"", JointTable210, -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.id, FindJointId(c.name, c.table));
  }
}

TEST(JointTables, TableForModel) {
  EXPECT_EQ(JointTable210, JointTableFor(210));
  EXPECT_EQ(JointTable220, JointTableFor(220));
  EXPECT_EQ(JointTable310, JointTableFor(310));
  EXPECT_EQ(nullptr, JointTableFor(999));
  // The ERS-310 has no joint 7, and a failed row lookup gives null rather than the end row, so
  // callers have to check before reading it.
  EXPECT_EQ(nullptr, FindJointRow(JointTable310, 7));
  EXPECT_STREQ("Right Ear", FindJointRow(JointLabels, 8)->name);
}

}  // namespace
