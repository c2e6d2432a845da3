// The timing and joint-value editing commands of action scripts. Frame positions
// are summed wide and kept within the 32-bit range, and times outside a motion
// never reach its keyframes.
#include "motion/motion_timing_commands.h"

#include <algorithm>
#include <string>

#include "motion/motion_edit_support.h"

namespace {

// Edits the keyframes of a list of motions: frames are put in or cut out, joint values set,
// shifted, copied, smoothed or mirrored, and whole motions reflected or rescaled. A keyframe
// stores the gap to the one before it, not its position, so a position is the running sum of gap +
// 1 from -1, and a changed gap moves the later keyframes too. Joint options become masks in which
// bit n stands for joint id n. MtnInsert, MtnCopy and MtnScale check all motions before they
// change one, while MtnSet and MtnDelta apply their values as they read them.
constexpr int32_t Bit(int id) { return int32_t(1) << id; }
constexpr int32_t Ids(int first, int last) {
  int32_t mask = 0;
  for (int id = first; id <= last; ++id) mask |= Bit(id);
  return mask;
}

bool ReportError(ScriptState& state, const char* message) {
  ScriptError(state, message);
  return false;
}

// Reads a time that must be present and not negative.
bool ReadTargetTime(ScriptState& state, int32_t& time) {
  if (!ReadInteger(state, time)) return ReportError(state, "Expecting time field");
  if (time < 0) return ReportError(state, "Invalid target time");
  return true;
}

// Reads "time frames" for MTN_INSERT and MTN_DELETE.
bool ReadTimeAndFrames(ScriptState& state, int32_t& time, int32_t& frames) {
  if (!ReadTargetTime(state, time)) return false;
  if (!ReadInteger(state, frames)) return ReportError(state, "Expecting frame count");
  // MtnInsert and MtnDelete rely on time being at least 0 and frames at least 1.
  if (frames < 1) return ReportError(state, "Invalid frame count");
  return true;
}

// MTN_SET and MTN_DELTA differ only in how the new value is made.
bool SetOrShiftJoints(PtrArray<MotionData>& motions, ScriptState& state, bool shift) {
  // After the time come one or more pairs of joint option and angle. Each pair is applied to all
  // motions before the next is read, so an error in a later pair leaves the earlier ones in place.
  int32_t time = 0;
  if (!ReadTargetTime(state, time)) return false;
  for (;;) {
    std::string option;
    int32_t mask = 0;
    if (NextWord(state, option)) mask = LookupScriptOption(state, option.c_str(), kJointGroupOptions);
    if (mask == 0) return ReportError(state, "Expecting servo joint identifier");
    int32_t angle = 0;
    if (!ReadInteger(state, angle)) {
      return ReportError(state, shift ? "Expecting servo joint position delta"
                                      : "Expecting servo joint position");
    }
    int32_t change = AngleToMicroradians(angle);
    bool found = false;
    for (int32_t i = 0; i < motions.count; ++i) {
      MotionData& motion = *motions.Get(i);
      if (!HasAnyJoint(motion, mask)) continue;
      found = true;
      int32_t k = motion.KeyframeForEdit(time);
      if (k < 0) continue;
      for (int id = 0; id < 32; ++id) {
        if (!(mask & Bit(id)) || !motion.HasJoint(id)) continue;
        // The sum is made in 64 bits because two 32-bit values can overflow; ClampJointValue then
        // brings it back into range. Without shift the new value replaces the old one.
        int64_t value = shift ? int64_t(motion.GetJointValue(k, id)) + change : change;
        motion.SetJointValue(k, id, ClampJointValue(value));
      }
    }
    if (!found) {
      return ReportError(state, FormatText("Servo joint '%s' not defined in motion", option.c_str()));
    }
    if (AtLineEnd(state)) return true;
  }
}

// Reads "-START time" / "-STOP time" and group options up to the line end, for
// MTN_SMOOTH and MTN_MIRROR. A zero mask means no group option was given.
bool ReadStretchOptions(ScriptState& state, const OptionEntry* groups, int32_t& start,
                        int32_t& stop, int32_t& mask) {
  // Options may come in any order and several groups add up. A time given twice keeps the last
  // value, and start and stop keep the caller's defaults when not named.
  std::string word;
  while (NextWord(state, word)) {
    if (SameText(word.c_str(), "-START")) {
      if (!ReadInteger(state, start)) return ReportError(state, "Expecting start time");
    } else if (SameText(word.c_str(), "-STOP")) {
      if (!ReadInteger(state, stop)) return ReportError(state, "Expecting stop time");
    } else {
      int32_t bits = LookupScriptOption(state, word.c_str(), groups);
      if (bits == 0) return false;
      mask |= bits;
    }
  }
  return true;
}

// Keyframes first to end - 1 removed, as that many DeleteKeyframe calls would.
void EraseKeyframes(MotionData& motion, int32_t first, int32_t end) {
  auto records = motion.keyframes.begin();
  // Needs first < end <= keyframeCount. The target lies before the source, so a forward copy is
  // right even where they overlap. With 6 keyframes, first 2 and end 4, records 4 and 5 move to 2
  // and 3 and the count becomes 4.
  std::copy(records + end, records + motion.keyframeCount, records + first);
  motion.keyframeCount -= end - first;
}

void SwapJoints(MotionData& motion, int32_t k, int a, int b) {
  // A motion that has only one joint of the pair keeps its value.
  if (!motion.HasJoint(a) || !motion.HasJoint(b)) return;
  int32_t va = motion.GetJointValue(k, a);
  motion.SetJointValue(k, a, motion.GetJointValue(k, b));
  motion.SetJointValue(k, b, va);
}

void NegateJoint(MotionData& motion, int32_t k, int id) {
  if (!motion.HasJoint(id)) return;
  // Negation is done wide because the smallest int32 has no positive counterpart: -2147483648
  // becomes 2147483648, which is then clamped to 2147483646, just below the reserved NoJointValue.
  motion.SetJointValue(k, id, ClampJointValue(-int64_t(motion.GetJointValue(k, id))));
}

}  // namespace

// Several words share a mask, such as -rear and -back, or a leg's _tilt and _lat. -head takes in
// the mouth (7) and the ears (8 and 9), which -head_axis leaves out. The -all row must stay first,
// because MtnSmooth uses entry 0 when no group is named.
const OptionEntry kJointGroupOptions[] = {
    {"-all", Ids(4, 24)},
    {"-head", Ids(4, 9) | Bit(24)},
    {"-head_axis", Ids(4, 6) | Bit(24)},
    {"-legs", Ids(10, 21)},
    {"-tail", Ids(22, 23)},
    {"-front", Ids(10, 12) | Ids(16, 18)},
    {"-rear", Ids(13, 15) | Ids(19, 21)},
    {"-back", Ids(13, 15) | Ids(19, 21)},
    {"-ears", Ids(8, 9)},
    {"-legfl", Ids(10, 12)},
    {"-legbl", Ids(13, 15)},
    {"-legfr", Ids(16, 18)},
    {"-legbr", Ids(19, 21)},
    {"-neck", Bit(4)},
    {"-head_tilt", Bit(4)},
    {"-head_tilt2", Bit(24)},
    {"-head_pan", Bit(5)},
    {"-head_roll", Bit(6)},
    {"-mouth", Bit(7)},
    {"-ear_right", Bit(8)},
    {"-ear_left", Bit(9)},
    {"-legfl_vert", Bit(10)},
    {"-legfl_tilt", Bit(11)},
    {"-legfl_lat", Bit(11)},
    {"-legfl_knee", Bit(12)},
    {"-legfr_vert", Bit(16)},
    {"-legfr_tilt", Bit(17)},
    {"-legfr_lat", Bit(17)},
    {"-legfr_knee", Bit(18)},
    {"-legbl_vert", Bit(13)},
    {"-legrl_vert", Bit(13)},
    {"-legbl_tilt", Bit(14)},
    {"-legrl_tilt", Bit(14)},
    {"-legbl_lat", Bit(14)},
    {"-legrl_lat", Bit(14)},
    {"-legbl_knee", Bit(15)},
    {"-legrl_knee", Bit(15)},
    {"-legbr_vert", Bit(19)},
    {"-legrr_vert", Bit(19)},
    {"-legbr_tilt", Bit(20)},
    {"-legrr_tilt", Bit(20)},
    {"-legbr_lat", Bit(20)},
    {"-legrr_lat", Bit(20)},
    {"-legbr_knee", Bit(21)},
    {"-legrr_knee", Bit(21)},
    {"-front_vert", Bit(10) | Bit(16)},
    {"-front_tilt", Bit(11) | Bit(17)},
    {"-front_lat", Bit(11) | Bit(17)},
    {"-front_knee", Bit(12) | Bit(18)},
    {"-back_vert", Bit(13) | Bit(19)},
    {"-back_tilt", Bit(14) | Bit(20)},
    {"-back_lat", Bit(14) | Bit(20)},
    {"-back_knee", Bit(15) | Bit(21)},
    {"-rear_vert", Bit(13) | Bit(19)},
    {"-rear_tilt", Bit(14) | Bit(20)},
    {"-rear_lat", Bit(14) | Bit(20)},
    {"-rear_knee", Bit(15) | Bit(21)},
    {"-leg_vert", Bit(10) | Bit(13) | Bit(16) | Bit(19)},
    {"-leg_tilt", Bit(11) | Bit(14) | Bit(17) | Bit(20)},
    {"-leg_lat", Bit(11) | Bit(14) | Bit(17) | Bit(20)},
    {"-leg_knee", Bit(12) | Bit(15) | Bit(18) | Bit(21)},
    {"-tail_horz", Bit(22)},
    {"-tail_vert", Bit(23)},
    {"", -1},
};

// These bits are MtnMirror's own and not joint ids: 1 is head and ears, 2 front legs, 4 rear legs,
// 8 tail. -legs is 2 + 4 = 6, and -all is 15.
const OptionEntry kMirrorGroupOptions[] = {
    {"-all", 15}, {"-head", 1}, {"-head_axis", 1}, {"-legs", 6},
    {"-tail", 8}, {"-front", 2}, {"-rear", 4},     {"", -1},
};

bool MtnInsert(PtrArray<MotionData>& motions, ScriptState& state) {
  int32_t time = 0;
  int32_t frames = 0;
  if (!ReadTimeAndFrames(state, time, frames)) return false;
  // A motion that would end past the last representable frame refuses the count.
  for (int32_t i = 0; i < motions.count; ++i) {
    int64_t last = LastPosition(*motions.Get(i));
    if (last >= time && last + frames > INT32_MAX) {
      return ReportError(state, "Invalid frame count");
    }
  }
  for (int32_t i = 0; i < motions.count; ++i) {
    MotionData& motion = *motions.Get(i);
    int64_t position = -1;
    for (int32_t k = 0; k < motion.keyframeCount; ++k) {
      position += int64_t(Gap(motion, k)) + 1;
      // Only the first keyframe at or after time gets the extra frames; the later ones follow
      // because their positions are sums of gaps. With keyframes at 0, 10 and 20, inserting 5 at
      // frame 4 gives 0, 15 and 25.
      if (position >= time) {
        SetGap(motion, k, int64_t(Gap(motion, k)) + frames);
        break;
      }
    }
  }
  return true;
}

bool MtnDelete(PtrArray<MotionData>& motions, ScriptState& state) {
  int32_t time = 0;
  int32_t frames = 0;
  if (!ReadTimeAndFrames(state, time, frames)) return false;
  for (int32_t i = 0; i < motions.count; ++i) {
    MotionData& motion = *motions.Get(i);
    int64_t position = -1;
    for (int32_t k = 0; k < motion.keyframeCount; ++k) {
      int64_t step = int64_t(Gap(motion, k)) + 1;
      int64_t previous = position;
      position += step;
      if (position < time) continue;
      int64_t d = time - previous;  // frames from the previous keyframe to time
      int64_t n = frames;
      // step - d is the distance from time to keyframe k, and a cut that fits within it only moves
      // the keyframe closer. With keyframes at 0 and 10, cutting 3 frames at 4 has d = 4 and 3 <=
      // 6, so the gap goes from 9 to 6 and the keyframe to 7.
      if (n <= step - d) {
        SetGap(motion, k, Gap(motion, k) - n);
        break;
      }
      // Keyframe k goes, and so does every later one the deleted frames still cover;
      // they leave in one move so a long cut stays linear.
      n -= step - d;
      int32_t end = k + 1;
      for (; end < motion.keyframeCount; ++end) {
        int64_t s = int64_t(Gap(motion, end)) + 1;
        // A cut that ends exactly on a keyframe keeps it, and it lands at time.
        if (n <= s) break;
        n -= s;
      }
      EraseKeyframes(motion, k, end);
      // The kept keyframe now follows the one before the cut, so d is added for the frames between
      // that one and time. With keyframes at 0, 10 and 20, cutting 12 frames at 4 leaves n = 6
      // after keyframe 10 goes, and the gap becomes 9 - 6 + 4 = 7, which puts the last keyframe at
      // 8.
      if (k < motion.keyframeCount) SetGap(motion, k, Gap(motion, k) - n + d);
      break;
    }
  }
  return true;
}

bool MtnSet(PtrArray<MotionData>& motions, ScriptState& state) {
  return SetOrShiftJoints(motions, state, false);
}

bool MtnDelta(PtrArray<MotionData>& motions, ScriptState& state) {
  return SetOrShiftJoints(motions, state, true);
}

namespace {
enum { kTarget, kRange, kStart, kStop, kFrom, kTo };
}  // namespace

const OptionEntry kCopyOptions[] = {
    {"-TARGET", kTarget}, {"-RANGE", kRange}, {"-START", kStart},
    {"-STOP", kStop},     {"-FROM", kFrom},   {"-TO", kTo},
    {"", -1},
};

// The -TARGET or -RANGE keyframes are the source, and the stretch from -START to -STOP is what
// gets written. The first pass over the motions turns times into keyframe indexes and checks them,
// and the second copies, so an error leaves all motions as they were. A time need not fall on a
// keyframe, since KeyframeIndexAt takes the one at or before it.
bool MtnCopy(PtrArray<MotionData>& motions, ScriptState& state) {
  static const char kFromToConflict[] =
      "Cannot combine -FROM/-TO with -RANGE/-TARGET or -START/-STOP";
  int32_t target = 0, rangeStart = 0, rangeStop = 0, copyStart = 0, copyStop = 0;
  bool targetGiven = false, rangeGiven = false, startGiven = false, stopGiven = false;
  bool fromGiven = false, toGiven = false;
  int32_t mask = 0;
  std::string word;
  while (NextWord(state, word)) {
    switch (LookupOption(word.c_str(), kCopyOptions)) {
      case kTarget:
        if (targetGiven) return ReportError(state, "Already specified target");
        if (rangeGiven) return ReportError(state, "Cannot combine -TARGET and -RANGE");
        if (!ReadInteger(state, target)) return ReportError(state, "Expecting target time");
        targetGiven = true;
        break;
      case kRange:
        if (rangeGiven) return ReportError(state, "Already specified range");
        if (targetGiven) return ReportError(state, "Cannot combine -TARGET and -RANGE");
        if (!ReadInteger(state, rangeStart)) return ReportError(state, "Expecting range start time");
        if (!ReadInteger(state, rangeStop)) return ReportError(state, "Expecting range stop time");
        rangeGiven = true;
        break;
      case kStart:
        if (startGiven) return ReportError(state, "Already specified copy start time");
        if (!ReadInteger(state, copyStart)) return ReportError(state, "Expecting copy start time");
        startGiven = true;
        break;
      case kStop:
        if (stopGiven) return ReportError(state, "Already specified copy stop time");
        if (!ReadInteger(state, copyStop)) return ReportError(state, "Expecting copy stop time");
        stopGiven = true;
        break;
      case kFrom:
        if (fromGiven) return ReportError(state, "Already specified from range");
        if (targetGiven || rangeGiven || startGiven || stopGiven) return ReportError(state, kFromToConflict);
        fromGiven = true;
        break;
      case kTo:
        if (toGiven) return ReportError(state, "Already specified to range");
        if (targetGiven || rangeGiven || startGiven || stopGiven) return ReportError(state, kFromToConflict);
        toGiven = true;
        break;
      default: {
        int32_t bits = LookupScriptOption(state, word.c_str(), kJointGroupOptions);
        if (bits == 0) return false;
        mask |= bits;
        break;
      }
    }
  }

  if (copyStart < 0) return ReportError(state, "Missing copy start time");
  if (rangeGiven) {
    if (rangeStop < rangeStart) return ReportError(state, "Invalid range parameters");
    // Without -STOP the stretch written is as long as the range: range 10 to 14 with start 30
    // gives stop 34. The sum is made wide because the range may span more than 32 bits hold.
    if (!stopGiven) copyStop = ClampFrame(int64_t(copyStart) + (int64_t(rangeStop) - rangeStart));
  } else if (!stopGiven) {
    copyStop = copyStart;
  }
  if (target < 0 && rangeStart < 0 && rangeStop < 0) {
    return ReportError(state, "Missing target or range to copy");
  }
  if (copyStop < copyStart) return ReportError(state, "Invalid copy start/stop time");
  if (mask == 0) return ReportError(state, "Must specify at least one servo joint");

  // Every motion must have all its keyframes before any motion changes.
  struct Span {
    // These are keyframe indexes, not frames: cs to ce are written, ra to rb are read.
    int32_t cs, ce, ra, rb;
  };
  std::vector<Span> spans;
  for (int32_t i = 0; i < motions.count; ++i) {
    MotionData& motion = *motions.Get(i);
    Span span;
    span.cs = KeyframeIndexAt(motion, copyStart);
    span.ce = KeyframeIndexAt(motion, copyStop);
    if (span.cs < 0) return ReportError(state, "Copy start time doesn't have corresponding keyframe");
    if (span.ce < 0) return ReportError(state, "Copy stop time doesn't have corresponding keyframe");
    if (rangeGiven) {
      span.ra = KeyframeIndexAt(motion, rangeStart);
      span.rb = KeyframeIndexAt(motion, rangeStop);
      if (span.ra < 0) return ReportError(state, "Range-start doesn't have corresponding keyframe");
      if (span.rb < 0) return ReportError(state, "Range-stop doesn't have corresponding keyframe");
      // Keyframes are paired one to one, so the counts must match even if the lengths in frames
      // differ: 2 to 4 pairs with 7 to 9, but not with 7 to 8.
      if (span.rb - span.ra != span.ce - span.cs) {
        return ReportError(state, "Range target & copy destination keyframe count differ");
      }
    } else {
      span.ra = span.rb = KeyframeIndexAt(motion, target);
      if (span.ra < 0) return ReportError(state, "Target time does not have corresponding keyframe");
    }
    spans.push_back(span);
  }

  bool found = false;
  for (int32_t i = 0; i < motions.count; ++i) {
    MotionData& motion = *motions.Get(i);
    const Span& span = spans[size_t(i)];
    for (int id = 0; id < 32; ++id) {
      if (!(mask & Bit(id)) || !motion.HasJoint(id)) continue;
      found = true;
      for (int32_t step = 0; step <= span.ce - span.cs; ++step) {
        // A single source keyframe is spread over the whole stretch. Otherwise both sides advance
        // together: with ra 2 and cs 7, step 1 copies keyframe 3 to keyframe 8.
        int32_t from = span.ra == span.rb ? span.ra : span.ra + step;
        motion.SetJointValue(span.cs + step, id, motion.GetJointValue(from, id));
      }
    }
  }
  if (!found) return ReportError(state, "No matching servo joint defined in motion");
  return true;
}

bool MtnSmooth(PtrArray<MotionData>& motions, ScriptState& state) {
  int32_t start = 0;
  int32_t stop = LatestEnd(motions);
  int32_t mask = 0;
  if (!ReadStretchOptions(state, kJointGroupOptions, start, stop, mask)) return false;
  if (mask == 0) mask = kJointGroupOptions[0].code;
  bool found = false;
  for (int id = 0; id < 32; ++id) {
    if (!(mask & Bit(id))) continue;
    for (int32_t i = 0; i < motions.count; ++i) {
      MotionData& motion = *motions.Get(i);
      if (!motion.HasJoint(id)) continue;
      found = true;
      // The motion still counts as having the joint, but there is no first keyframe to ask for
      // below.
      if (motion.keyframeCount == 0) continue;
      // A stretch that begins before the motion begins at its first keyframe.
      int32_t first = motion.KeyframePosition(0);
      motion.InterpolateJoint(start < first ? first : start, stop, id);
    }
  }
  if (!found) return ReportError(state, "No matching servo joint defined in motion");
  return true;
}

// Exchanges left and right: joints 5, 6 and 22 change sign, the ears swap values, and a left leg
// joint swaps with the id 6 higher, such as 10 with 16. Without a group option all four groups are
// mirrored.
bool MtnMirror(PtrArray<MotionData>& motions, ScriptState& state) {
  int32_t start = 0;
  int32_t stop = LatestEnd(motions);
  int32_t groups = 0;
  if (!ReadStretchOptions(state, kMirrorGroupOptions, start, stop, groups)) return false;
  if (groups == 0) groups = 15;
  bool found = false;
  for (int32_t i = 0; i < motions.count; ++i) {
    MotionData& motion = *motions.Get(i);
    // The joint tests come before the stretch is looked at, so a motion that has the joints but
    // lies outside the stretch raises no error.
    if ((groups & 1) && (motion.HasJoint(5) || motion.HasJoint(6) || motion.HasJoint(8) ||
                         motion.HasJoint(9))) {
      found = true;
    }
    if ((groups & 2) && HasAnyJoint(motion, Ids(10, 12) | Ids(16, 18))) found = true;
    if ((groups & 4) && HasAnyJoint(motion, Ids(13, 15) | Ids(19, 21))) found = true;
    if ((groups & 8) && motion.HasJoint(22)) found = true;
    if (motion.keyframeCount == 0) continue;
    // The stretch is cut to the motion's own keyframes; a stretch wholly
    // outside them leaves the motion alone.
    int32_t first = motion.KeyframePosition(0);
    int32_t last = motion.KeyframePosition(motion.keyframeCount - 1);
    int32_t from = start < first ? first : start;
    int32_t to = stop > last ? last : stop;
    if (from > last || to < first) continue;
    // The start is settled first, because a keyframe added there would shift the index of a later
    // one.
    int32_t k1 = motion.EnsureKeyframeAt(from);
    int32_t k2 = motion.EnsureKeyframeAt(to);
    if (k1 < 0 || k2 < 0) continue;
    for (int32_t k = k1; k <= k2; ++k) {
      if (groups & 1) {
        NegateJoint(motion, k, 5);
        NegateJoint(motion, k, 6);
        SwapJoints(motion, k, 8, 9);
      }
      if (groups & 2) {
        for (int id = 10; id <= 12; ++id) SwapJoints(motion, k, id, id + 6);
      }
      if (groups & 4) {
        for (int id = 13; id <= 15; ++id) SwapJoints(motion, k, id, id + 6);
      }
      if (groups & 8) NegateJoint(motion, k, 22);
    }
  }
  if (!found) return ReportError(state, "No matching servo joint defined in motion");
  return true;
}

// Lets each motion run up to the reflection time and then backward: keyframes after that time are
// dropped, and those left are appended again in reverse order. The time follows -TIME or stands
// alone as a number, and without either it is the latest end of all motions.
bool MtnReflect(PtrArray<MotionData>& motions, ScriptState& state) {
  int32_t end = LatestEnd(motions);
  int32_t time = end;
  std::string word;
  if (NextWord(state, word)) {
    bool ok = SameText(word.c_str(), "-TIME") ? ReadInteger(state, time)
                                              : IsIntegerText(word.c_str(), &time);
    if (!ok) return ReportError(state, "Expecting reflection time");
  }
  // The reflected motion ends near twice the reflection time, which must stay
  // a frame position.
  if (time < 1 || time > end || int64_t(time) * 2 > INT32_MAX) {
    return ReportError(state, "Invalid motion reflection time.");
  }
  for (int32_t m = 0; m < motions.count; ++m) {
    MotionData& motion = *motions.Get(m);
    int32_t i = -1;
    int32_t p = -1;
    if (motion.FindKeyframe(time, i, p)) {
      // A motion that starts after the reflection point has nothing to reflect.
      if (i < 0) continue;
      motion.keyframeCount = i + 1;
    } else {
      i = motion.keyframeCount - 1;
      if (i < 0) continue;
      p = motion.KeyframePosition(i);
    }
    motion.ReserveKeyframes(2 * i + 1);
    int32_t n = motion.keyframeCount;
    // A keyframe exactly at time is the turning point and appears once; one that lies earlier is
    // repeated on the far side.
    if (p < time) {
      motion.CopyKeyframe(i, n);
      SetGap(motion, n, 2 * (int64_t(time) - p));
      ++n;
    }
    // The distance between keyframes j and j + 1 is held by j + 1, so the copy of j takes that
    // gap. Keyframes at 0, 5 and 12 have gaps 0, 4 and 6; reflected at 12, the copies get gaps 6
    // and 4 and land at 19 and 24.
    for (int32_t j = i - 1; j >= 0; --j) {
      motion.CopyKeyframe(j, n);
      SetGap(motion, n, Gap(motion, j + 1));
      ++n;
    }
    motion.keyframeCount = n;
  }
  return true;
}

bool MtnScale(PtrArray<MotionData>& motions, ScriptState& state) {
  double factor = 100.0;
  if (!AtLineEnd(state) && !ReadNumber(state, factor)) return ReportError(state, "Expecting scale factor");
  if (factor < 50.0 || factor > 200.0) {
    return ReportError(state, "Invalid scale factor - Must be betwen 50.0 & 200.0");
  }
  for (int32_t i = 0; i < motions.count; ++i) {
    // The last position is the largest, so testing it covers the earlier keyframes as well.
    if (double(LastPosition(*motions.Get(i))) * factor / 100.0 > INT32_MAX) {
      return ReportError(state, "Invalid scale factor - Scaled motion is too long");
    }
  }
  for (int32_t i = 0; i < motions.count; ++i) {
    MotionData& motion = *motions.Get(i);
    int64_t oldPosition = -1;
    int64_t previous = -1;
    for (int32_t k = 0; k < motion.keyframeCount; ++k) {
      oldPosition += int64_t(Gap(motion, k)) + 1;
      // Positions are scaled instead of gaps, so that cut-off fractions do not add up from
      // keyframe to keyframe. At 150 percent, positions 0 and 5 become 0 and 7, and the second gap
      // is 7 - 0 - 1 = 6.
      int64_t scaled = int64_t(double(oldPosition) * factor / 100.0);
      int64_t gap = scaled - previous - 1;
      // Shrinking can bring two keyframes to one frame: at 50 percent, positions 0 and 1 both
      // become 0 and the gap would be -1. Holding it at 0 puts the later one on the next frame.
      SetGap(motion, k, gap < 0 ? 0 : gap);
      previous = scaled;
    }
  }
  return true;
}
