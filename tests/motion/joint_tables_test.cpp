// Servo-joint tables and joint-name lookup.
#include "motion/joint_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<int32_t> Ids(const JointInfo* table) {
  std::vector<int32_t> ids;
  for (const JointInfo* row = table; row->id != -1; ++row) ids.push_back(row->id);
  return ids;
}

TEST(JointTables, RowsInTableOrder) {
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
    const JointInfo* same = FindJointRow(JointTable210, row->id);
    ASSERT_NE(nullptr, same);
    EXPECT_STREQ(same->name, row->name);
    EXPECT_EQ(same->minimum, row->minimum);
    EXPECT_EQ(same->maximum, row->maximum);
  }
}

TEST(JointTables, FindJointId) {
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
  EXPECT_EQ(nullptr, FindJointRow(JointTable310, 7));
  EXPECT_STREQ("Right Ear", FindJointRow(JointLabels, 8)->name);
}

}  // namespace
