// ERS-310 posture passes over a converted motion. Angles are read as whole degrees
// and written back in microradians.
#include "motion/ers310_postures.h"

#include <algorithm>
#include <cstdint>

#include "motion/motion_data.h"
#include "support/text.h"

namespace {

int32_t Angle(const MotionData& motion, int32_t k, int32_t id) {
  return ToDegrees(motion.GetJointValue(k, id));
}

void SetAngle(MotionData& motion, int32_t k, int32_t id, int32_t degrees) {
  motion.SetJointValue(k, id, ToMicroradians(degrees));
}

// One folded rear-leg posture: inclusive ranges in degrees for the three joints of a leg, and the
// correction that goes with it. The vertical offset is added to the angle, the knee offset is
// subtracted.
struct RearClass {
  int32_t verticalMin, verticalMax;
  int32_t lateralMin, lateralMax;
  int32_t kneeMin, kneeMax;
  int32_t verticalOffset, kneeOffset;

  bool Holds(int32_t vertical, int32_t lateral, int32_t knee) const {
    return vertical >= verticalMin && vertical <= verticalMax && lateral >= lateralMin &&
           lateral <= lateralMax && knee >= kneeMin && knee <= kneeMax;
  }
};

// The row order matters, because only rows 0 and 1 can get the stand-up transition below. Rows 1
// and 3 share a corner, so a leg at -70, 40, 85 counts for both.
constexpr RearClass kRearClasses[] = {
    {-75, -65, 25, 30, 75, 85, 20, 25},
    {-80, -70, 35, 40, 85, 90, 22, 30},
    {-70, -60, 40, 45, 55, 65, 10, 0},
    {-70, -60, 40, 45, 70, 90, 15, 25},
};
constexpr int kClassCount = 4;

// Front leg stretched forward: vertical below -10 and knee below 15. A side whose
// joints the motion lacks never counts.
bool FrontLegStretched(const MotionData& motion, int32_t k, int32_t vertical, int32_t knee) {
  if (!motion.HasJoint(vertical) || !motion.HasJoint(knee)) return false;
  return Angle(motion, k, vertical) < -10 && Angle(motion, k, knee) < 15;
}

// Moves both rear legs of keyframe k by the given degrees.
void ShiftRearLegs(MotionData& motion, int32_t k, int32_t vertical, int32_t knee,
                   int32_t lateral) {
  // Relies on each leg's ids running vertical, lateral, knee, although the parameters come as
  // vertical, knee, lateral. Nothing is clamped here, and the caller must have checked that all
  // six rear joints exist.
  for (int32_t leg : {kJointRearLeftVertical, kJointRearRightVertical}) {
    SetAngle(motion, k, leg, Angle(motion, k, leg) + vertical);
    SetAngle(motion, k, leg + 1, Angle(motion, k, leg + 1) + lateral);
    SetAngle(motion, k, leg + 2, Angle(motion, k, leg + 2) + knee);
  }
}

}  // namespace

// Each pass works on the angles the one before it left, so the order affects the result. With the
// head at 0, a front leg at 84 that the walk pass moves to 92 now reaches the clearance pass's
// threshold of 90.
void AdjustErs310Postures(MotionData& motion) {
  AdjustWalkInPlace(motion);
  AdjustFrontLegClearance(motion);
  AdjustRearLegPostures(motion);
}

void AdjustWalkInPlace(MotionData& motion) {
  if (!SameText(motion.MapMotionName(nullptr, nullptr, nullptr, nullptr), "a_stand#stand")) return;
  const int32_t n = motion.keyframeCount;
  // This loop only reads, so a single keyframe outside the limits leaves the whole motion as it
  // was. The first and last keyframes are neither tested nor moved.
  for (int32_t k = 1; k <= n - 2; ++k) {
    for (int32_t vertical : {kJointRearLeftVertical, kJointRearRightVertical}) {
      if (motion.HasJoint(vertical)) {
        int32_t angle = Angle(motion, k, vertical);
        if (angle > 35 || angle < -35) return;
      }
      if (motion.HasJoint(vertical + 1) && Angle(motion, k, vertical + 1) > 30) return;
    }
  }
  const struct {
    int32_t id;
    int32_t amount;
  } kSteps[] = {{kJointFrontLeftVertical, 8},
                {kJointFrontRightVertical, 8},
                {kJointRearLeftVertical, -8},
                {kJointRearRightVertical, -8}};
  for (int32_t k = 1; k <= n - 2; ++k) {
    for (const auto& step : kSteps) {
      if (!motion.HasJoint(step.id)) continue;
      // The last keyframe moved gets half the step, 4 degrees instead of 8, which lessens the jump
      // to the unchanged final one.
      int32_t amount = k == n - 2 ? step.amount / 2 : step.amount;
      SetAngle(motion, k, step.id, std::clamp(Angle(motion, k, step.id) + amount, -106, 106));
    }
  }
}

void AdjustFrontLegClearance(MotionData& motion) {
  const int32_t n = motion.keyframeCount;
  for (int32_t vertical : {kJointFrontLeftVertical, kJointFrontRightVertical}) {
    const int32_t lateral = vertical + 1;
    const int32_t knee = vertical + 2;
    if (!motion.HasJoint(vertical) || !motion.HasJoint(lateral) || !motion.HasJoint(knee)) continue;
    // The raise becomes the largest shortfall of a matching keyframe's lateral angle from 15:
    // laterals of 5 and 10 give 10. It applies to the whole span, including keyframes in between
    // that did not match.
    int32_t raise = 0, first = -1, last = -1;
    for (int32_t k = 1; k <= n - 2; ++k) {
      int32_t head = motion.HasJoint(kJointHeadTilt) ? Angle(motion, k, kJointHeadTilt) : 0;
      int32_t l = Angle(motion, k, lateral);
      if (Angle(motion, k, vertical) >= head + 90 && Angle(motion, k, knee) > 20 && l < 15) {
        raise = std::max(raise, 15 - l);
        if (first == -1) first = k;
        last = k;
      }
    }
    if (raise <= 0 || first <= 0) continue;
    // The span grows by one keyframe on each side, and its two ends take half the raise. Matches
    // in keyframes 4 to 6 with a raise of 10 give 5 degrees to 3 and 7, and 10 to those between.
    // Keyframe 0 stays out.
    if (first > 1) --first;
    if (last < n - 1) ++last;
    for (int32_t k = first; k <= last; ++k) {
      int32_t amount = (k == first || k == last) ? raise / 2 : raise;
      SetAngle(motion, k, lateral, std::min(Angle(motion, k, lateral) + amount, 77));
    }
  }
}

void AdjustRearLegPostures(MotionData& motion) {
  for (int32_t id = kJointRearLeftVertical; id <= kJointRearRightKnee; ++id) {
    if (id >= kJointFrontRightVertical && id <= kJointFrontRightKnee) continue;
    if (!motion.HasJoint(id)) return;
  }
  const int32_t n = motion.keyframeCount;
  int32_t count[kClassCount] = {};
  // Wide sums: 16000 keyframes of two legs can pass the 32-bit range.
  int64_t lateralSum[kClassCount] = {}, verticalSum[kClassCount] = {}, kneeSum[kClassCount] = {};
  int32_t minIndex = n, maxIndex = 0;
  bool matched = false;
  for (int32_t k = 0; k < n; ++k) {
    int32_t vL = Angle(motion, k, kJointRearLeftVertical);
    int32_t lL = Angle(motion, k, kJointRearLeftLateral);
    int32_t kL = Angle(motion, k, kJointRearLeftKnee);
    int32_t vR = Angle(motion, k, kJointRearRightVertical);
    int32_t lR = Angle(motion, k, kJointRearRightLateral);
    int32_t kR = Angle(motion, k, kJointRearRightKnee);
    for (int c = 0; c < kClassCount; ++c) {
      // One matching leg is enough to count the keyframe, yet both legs go into the sums, so the
      // averages divide by twice the count. The index range spans matches of every class, not just
      // the one chosen later.
      if (!kRearClasses[c].Holds(vL, lL, kL) && !kRearClasses[c].Holds(vR, lR, kR)) continue;
      ++count[c];
      lateralSum[c] += int64_t(lL) + lR;
      verticalSum[c] += int64_t(vL) + vR;
      kneeSum[c] += int64_t(kL) + kR;
      minIndex = std::min(minIndex, k);
      maxIndex = std::max(maxIndex, k);
      matched = true;
    }
  }
  if (!matched) return;

  int best = 0;
  // A tie keeps the lower row. Since something matched, the winning count is at least 1 and the
  // divisions below cannot be by zero.
  for (int c = 1; c < kClassCount; ++c) {
    if (count[c] > count[best]) best = c;
  }
  int64_t lateralAverage = lateralSum[best] / (2 * int64_t(count[best]));
  int64_t verticalAverage = verticalSum[best] / (2 * int64_t(count[best]));
  int64_t kneeAverage = kneeSum[best] / (2 * int64_t(count[best]));
  // How far the averages lie beyond 27, -57 and 54 degrees, or 0 if they do not: averages of 38,
  // -75 and 87 give 11, 18 and 33.
  int32_t adjLat = lateralAverage > 27 ? int32_t(lateralAverage - 27) : 0;
  int32_t adjVert = verticalAverage < -57 ? int32_t(-57 - verticalAverage) : 0;
  int32_t adjKnee = kneeAverage > 54 ? int32_t(kneeAverage - 54) : 0;

  if (best == 0 || best == 1) {
    int32_t f = -1;
    int64_t position = -1;
    for (int32_t k = 0; k < n; ++k) {
      position += int64_t(motion.Keyframe(k).Gap()) + 1;
      if (FrontLegStretched(motion, k, kJointFrontLeftVertical, kJointFrontLeftKnee) ||
          FrontLegStretched(motion, k, kJointFrontRightVertical, kJointFrontRightKnee)) {
        f = k;
        break;
      }
    }
    // Taken before the transition is written, since keyframes added there would change what
    // maxIndex refers to.
    int32_t positionMax = motion.KeyframePosition(maxIndex);
    // The stretch must come early but not in the first keyframe, and p - 56 must stay above 0.
    // With p at 100 the poses land at 44, 75 and 100, and the legs are interpolated from 0 through
    // each in turn.
    if (f > 0 && f < 10 && position > 56 && position <= INT32_MAX) {
      const int32_t p = int32_t(position);
      motion.SetLegPose(p - 56, -82, 0, 98, 8, 0, 6);
      motion.SetLegPose(p - 25, -88, 28, 80, -7, 0, -2);
      motion.SetLegPose(p, -57, 28, 55, -25, 0, 10);
      motion.InterpolateLegs(0, p - 56);
      motion.InterpolateLegs(p - 56, p - 25);
      motion.InterpolateLegs(p - 25, p);
      int32_t from = motion.EnsureKeyframeAt(p) + 1;
      int32_t to = motion.EnsureKeyframeAt(positionMax);
      for (int32_t k = std::max(from, 0); k <= to && k < motion.keyframeCount; ++k)
        ShiftRearLegs(motion, k, adjVert, -adjKnee, -adjLat);
      // The stand-up transition replaces the offsets below.
      minIndex = maxIndex = n + 999;
    }
  }

  const RearClass& chosen = kRearClasses[best];
  for (int32_t k = 0; k < motion.keyframeCount; ++k) {
    // Only the vertical offset is halved at the ends of the range, 20 becoming 10 for row 0; the
    // knee and lateral corrections apply in full throughout.
    int32_t d = (k == minIndex || k == maxIndex) ? 2 : 1;
    if (k >= minIndex && k <= maxIndex) {
      ShiftRearLegs(motion, k, chosen.verticalOffset / d, -chosen.kneeOffset, -adjLat);
    } else {
      ShiftRearLegs(motion, k, 0, 0, 0);  // every rear value is written back on a whole degree
    }
  }
}
