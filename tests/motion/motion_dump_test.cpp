// The printed form of a motion.
#include "motion/motion_dump.h"

#include <gtest/gtest.h>

#include "motion/motion_data.h"
#include "tests/support/motion_builder.h"

using testing_support::FillMotion;

namespace {

// Joint 10 is given first, yet legend and columns run by ascending id, so the values of a row swap
// places: -2 and 1 print as 1 and -2. Times are positions, not gaps: a gap of 9 prints as 10.
TEST(MotionDump, LegendHeaderAndRows) {
  MotionData motion;
  FillMotion(motion, "a_stand#stand_x", 210, {10, 4}, {{0, -2, 1}, {9, 100, 45}});
  const std::string expected =
      "\nmotion_name=\"a_stand#stand_x\"\n"
      "  4 : Head Tilt/Pitch\n"
      " 10 : Front Left Leg Vertical\n"
      "\n"
      "time    4  10 \n"
      "----- --------\n"
      "   0:   1  -2 \n"
      "  10:  45 100 \n";
  EXPECT_EQ(expected, MotionDumpText(motion));
  testing::internal::CaptureStdout();
  ShowMotionDump(motion);
  EXPECT_EQ(expected, testing::internal::GetCapturedStdout());
}

// The ears also change places, which puts -90 under 9. Without joints or keyframes the heading
// lines still appear.
TEST(MotionDump, EarsAndEmptyMotion) {
  MotionData motion;
  FillMotion(motion, "e_x", 210, {9, 8}, {{3, -90, 0}});
  EXPECT_EQ(
      "\nmotion_name=\"e_x\"\n"
      "  8 : Right Ear\n"
      "  9 : Left Ear\n"
      "\ntime    8   9 \n"
      "----- --------\n"
      "   3:   0 -90 \n",
      MotionDumpText(motion));
  MotionData empty;
  EXPECT_EQ("\nmotion_name=\"\"\n\ntime  \n----- \n", MotionDumpText(empty));
}

}  // namespace
