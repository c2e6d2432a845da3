// Servo-joint tables of the three models and the joint labels.
#include "motion/joint_tables.h"

#include "support/text.h"

// Rows in the robot's own order; conversion relies on the ERS-310 second head
// tilt (24) directly following the first (4).
const JointInfo JointTable210[] = {
    {4, "PRM:/r1/c1-Joint2:j1", -68, 23},
    {5, "PRM:/r1/c1/c2-Joint2:j2", -68, 68},
    {6, "PRM:/r1/c1/c2/c3-Joint2:j3", -19, 19},
    {7, "PRM:/r1/c1/c2/c3/c4-Joint2:j4", -47, -3},
    {9, "PRM:/r1/c1/c2/c3/e1-Joint3:j5", -90, 0},
    {8, "PRM:/r1/c1/c2/c3/e2-Joint3:j6", -90, 0},
    {10, "PRM:/r2/c1-Joint2:j1", -107, 107},
    {11, "PRM:/r2/c1/c2-Joint2:j2", -8, 87},
    {12, "PRM:/r2/c1/c2/c3-Joint2:j3", -17, 137},
    {13, "PRM:/r3/c1-Joint2:j1", -117, 107},
    {14, "PRM:/r3/c1/c2-Joint2:j2", -8, 87},
    {15, "PRM:/r3/c1/c2/c3-Joint2:j3", -17, 147},
    {16, "PRM:/r4/c1-Joint2:j1", -107, 107},
    {17, "PRM:/r4/c1/c2-Joint2:j2", -8, 87},
    {18, "PRM:/r4/c1/c2/c3-Joint2:j3", -17, 137},
    {19, "PRM:/r5/c1-Joint2:j1", -117, 107},
    {20, "PRM:/r5/c1/c2-Joint2:j2", -8, 87},
    {21, "PRM:/r5/c1/c2/c3-Joint2:j3", -17, 147},
    {22, "PRM:/r6/c1-Joint2:j1", -22, 22},
    {23, "PRM:/r6/c2-Joint2:j2", -22, 22},
    {-1, "", -1, -1},
};

// The same rows and limits as JointTable210, without the mouth, ears and tail (7, 8, 9, 22 and
// 23). Shared joints also have the same names, so such a name does not tell these two models
// apart.
const JointInfo JointTable220[] = {
    {4, "PRM:/r1/c1-Joint2:j1", -68, 23},
    {5, "PRM:/r1/c1/c2-Joint2:j2", -68, 68},
    {6, "PRM:/r1/c1/c2/c3-Joint2:j3", -19, 19},
    {10, "PRM:/r2/c1-Joint2:j1", -107, 107},
    {11, "PRM:/r2/c1/c2-Joint2:j2", -8, 87},
    {12, "PRM:/r2/c1/c2/c3-Joint2:j3", -17, 137},
    {13, "PRM:/r3/c1-Joint2:j1", -117, 107},
    {14, "PRM:/r3/c1/c2-Joint2:j2", -8, 87},
    {15, "PRM:/r3/c1/c2/c3-Joint2:j3", -17, 147},
    {16, "PRM:/r4/c1-Joint2:j1", -107, 107},
    {17, "PRM:/r4/c1/c2-Joint2:j2", -8, 87},
    {18, "PRM:/r4/c1/c2/c3-Joint2:j3", -17, 137},
    {19, "PRM:/r5/c1-Joint2:j1", -117, 107},
    {20, "PRM:/r5/c1/c2-Joint2:j2", -8, 87},
    {21, "PRM:/r5/c1/c2/c3-Joint2:j3", -17, 147},
    {-1, "", -1, -1},
};

// The same head path can mean another joint here: r1/c1/c2 is 24 rather than 5, and r1/c1/c2/c3 is
// 5 rather than 6. A name therefore has to be looked up in its own model's table. The ERS-310
// posture passes use the 77 and 106 found here as their caps, so a changed limit has to be carried
// over there.
const JointInfo JointTable310[] = {
    {4, "PRM:/r1/c1-Joint2:11", -25, 12},
    {24, "PRM:/r1/c1/c2-Joint2:12", -32, 0},
    {5, "PRM:/r1/c1/c2/c3-Joint2:13", -68, 68},
    {10, "PRM:/r2/c1-Joint2:21", -90, 106},
    {11, "PRM:/r2/c1/c2-Joint2:22", -7, 77},
    {12, "PRM:/r2/c1/c2/c3-Joint2:23", -16, 107},
    {13, "PRM:/r3/c1-Joint2:31", -106, 90},
    {14, "PRM:/r3/c1/c2-Joint2:32", -7, 77},
    {15, "PRM:/r3/c1/c2/c3-Joint2:33", -16, 107},
    {16, "PRM:/r4/c1-Joint2:41", -90, 106},
    {17, "PRM:/r4/c1/c2-Joint2:42", -7, 77},
    {18, "PRM:/r4/c1/c2/c3-Joint2:43", -16, 107},
    {19, "PRM:/r5/c1-Joint2:51", -106, 90},
    {20, "PRM:/r5/c1/c2-Joint2:52", -7, 77},
    {21, "PRM:/r5/c1/c2/c3-Joint2:53", -16, 107},
    {-1, "", -1, -1},
};

// Covers the ids of all three model tables, 4 to 24. The zeros are not limits to clamp to; a
// joint's range comes from its model's table.
const JointInfo JointLabels[] = {
    {4, "Head Tilt/Pitch", 0, 0},
    {5, "Head Pan/Yaw", 0, 0},
    {6, "Head Roll", 0, 0},
    {7, "Mouth", 0, 0},
    {9, "Left Ear", 0, 0},
    {8, "Right Ear", 0, 0},
    {10, "Front Left Leg Vertical", 0, 0},
    {11, "Front Left Leg Lateral", 0, 0},
    {12, "Front Left Leg Knee", 0, 0},
    {13, "Back Left Leg Vertical", 0, 0},
    {14, "Back Left Leg Lateral", 0, 0},
    {15, "Back Left Leg Knee", 0, 0},
    {16, "Front Right Leg Vertical", 0, 0},
    {17, "Front Right Leg Lateral", 0, 0},
    {18, "Front Right Leg Knee", 0, 0},
    {19, "Back Right Leg Vertical", 0, 0},
    {20, "Back Right Leg Lateral", 0, 0},
    {21, "Back Right Leg Knee", 0, 0},
    {22, "Tail Horizontal", 0, 0},
    {23, "Tail Vertical", 0, 0},
    {24, "Head Tilt2", 0, 0},
    {-1, "", -1, -1},
};

// An unknown model gives null, which callers must check before a search, because FindJointId reads
// the first row at once.
const JointInfo* JointTableFor(int32_t model) {
  switch (model) {
    case 210:
      return JointTable210;
    case 220:
      return JointTable220;
    case 310:
      return JointTable310;
    default:
      return nullptr;
  }
}

// The loop stops at the end row without comparing its name, so a table passed in must end with id
// -1. The first row with the name wins, and -1 also reports that there was none.
int32_t FindJointId(const char* name, const JointInfo* table) {
  for (const JointInfo* row = table; row->id != -1; ++row) {
    if (SameText(row->name, name)) return row->id;
  }
  return -1;
}

const JointInfo* FindJointRow(const JointInfo* table, int32_t id) {
  // A negative id, such as the -1 FindJointId returns for an unknown name, gives null before the
  // table is touched.
  if (id < 0) return nullptr;
  for (const JointInfo* row = table; row->id != -1; ++row) {
    // The result points into the table itself, so it lives as long as the table and must not be
    // freed.
    if (row->id == id) return row;
  }
  return nullptr;
}
