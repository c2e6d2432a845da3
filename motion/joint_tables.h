// The servo joints of each robot model (id, designator, range in degrees) and the
// readable label of every joint id.
#pragma once

#include <cstdint>

constexpr int kJointNameSize = 32;
constexpr int kMaxJointName = kJointNameSize - 1;

// Joint ids shared by all models.
constexpr int32_t kJointHeadTilt = 4;
constexpr int32_t kJointHeadPan = 5;
constexpr int32_t kJointHeadRoll = 6;
constexpr int32_t kJointMouth = 7;
constexpr int32_t kJointFrontLeftVertical = 10;
constexpr int32_t kJointFrontLeftLateral = 11;
constexpr int32_t kJointFrontLeftKnee = 12;
constexpr int32_t kJointRearLeftVertical = 13;
constexpr int32_t kJointRearLeftLateral = 14;
constexpr int32_t kJointRearLeftKnee = 15;
constexpr int32_t kJointFrontRightVertical = 16;
constexpr int32_t kJointFrontRightLateral = 17;
constexpr int32_t kJointFrontRightKnee = 18;
constexpr int32_t kJointRearRightVertical = 19;
constexpr int32_t kJointRearRightLateral = 20;
constexpr int32_t kJointRearRightKnee = 21;
constexpr int32_t kJointHeadTilt2 = 24;

// A table row; tables end with the row {-1, "", -1, -1}.
struct JointInfo {
  int32_t id;
  char name[kJointNameSize];
  int32_t minimum;  // degrees
  int32_t maximum;
};

extern const JointInfo JointTable210[];
extern const JointInfo JointTable220[];
extern const JointInfo JointTable310[];
extern const JointInfo JointLabels[];

// The table of model 210, 220 or 310; null for any other number.
const JointInfo* JointTableFor(int32_t model);
// Id of the first row whose name matches (ignoring case); -1 when none does.
int32_t FindJointId(const char* name, const JointInfo* table);
// The first row carrying id, or null.
const JointInfo* FindJointRow(const JointInfo* table, int32_t id);
