// The joint-list, servo-group, renaming and printing commands of action scripts.
// MTN_SERVOTYPE splits one motion of all joints into one motion per servo group,
// or adds and removes group motions until the action holds the groups requested.
#include "motion/motion_joint_commands.h"

#include <string>

#include "motion/motion_data.h"
#include "motion/motion_dump.h"

namespace {

// Carries out the script commands that change which joints a list of motions holds and how the
// motions are named, and the one that prints them. The editing commands read their options to the
// end of the script line, then walk the motions. MtnServoType does the most: it learns which
// groups are present from the first letter of each name, then either splits a single motion of all
// joints or adds missing groups before dropping extra ones. The kServoGroups table ties a group's
// letter, code and joints to the bit that kServoGroupOptions gives for it.
constexpr int32_t kAllGroups = 31;

constexpr uint32_t Bit(int id) { return uint32_t(1) << id; }
constexpr uint32_t Ids(int first, int last) {
  uint32_t mask = 0;
  for (int id = first; id <= last; ++id) mask |= Bit(id);
  return mask;
}
constexpr uint32_t kAllJointIds = Ids(4, 24);

}  // namespace

// The five joint masks do not overlap and together cover ids 4 to 24, so a split into all five
// loses no joint and doubles none. The five bits add up to kAllGroups.
const ServoGroup kServoGroups[kServoGroupCount] = {
    {1, 'm', kServoGroupMouth, Bit(7)},
    {2, 'h', kServoGroupHead, Ids(4, 6) | Bit(24)},
    {4, 'l', kServoGroupLegs, Ids(10, 21)},
    {8, 't', kServoGroupTail, Ids(22, 23)},
    {16, 'e', kServoGroupEars, Ids(8, 9)},
};

namespace {

// Table order makes this the lowest set bit: 20 gives the legs (4) first, and the ears (16) once
// the caller has cleared 4.
const ServoGroup& LowestGroup(int32_t bits) {
  for (const ServoGroup& group : kServoGroups) {
    if (bits & group.bit) return group;
  }
  return kServoGroups[0];  // callers never pass an empty set
}

// The group bits a motion's name gives by its first letter.
int32_t GroupBitsOf(const MotionData& motion) {
  // A name that is empty or starts with another letter gives no bits, so MtnServoType neither
  // counts such a motion nor removes it.
  if (motion.motionName.empty()) return 0;
  if (motion.motionName[0] == 'a') return kAllGroups;
  for (const ServoGroup& group : kServoGroups) {
    if (motion.motionName[0] == group.letter) return group.bit;
  }
  return 0;
}

// Gives a motion the group's letter and code and leaves it the group's joints.
void MakeGroupMotion(MotionData& motion, const ServoGroup& group) {
  // Only the code and the first letter change here; trimming the joint list is left to the caller.
  motion.chunkType = group.code;
  std::string name = motion.motionName;
  if (name.empty()) {
    name.push_back(group.letter);
  } else {
    name[0] = group.letter;
  }
  motion.SetMotionName(name);
}

bool ReportError(ScriptState& state, const char* message) {
  ScriptError(state, message);
  return false;
}

// Reads joint-group options to the end of the line into one mask.
bool ReadJointMask(ScriptState& state, uint32_t& mask) {
  // A line without words leaves the mask as it was and still succeeds; a word that yields no bits
  // fails the whole read.
  std::string word;
  while (NextWord(state, word)) {
    int32_t bits = LookupScriptOption(state, word.c_str(), kJointGroupOptions);
    if (bits == 0) return false;
    mask |= uint32_t(bits);
  }
  return true;
}

bool IsFullNameText(const std::string& text) {
  for (char c : text) {
    // '_' and '#' are allowed because MtnRename builds names as prefix_start#stop_name.
    bool allowed = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                   c == '_' || c == '#';
    if (!allowed) return false;
  }
  return true;
}

}  // namespace

const OptionEntry kServoGroupOptions[] = {
    {"-all", 31}, {"-mouth", 1}, {"-head_axis", 2}, {"-legs", 4},
    {"-tail", 8}, {"-ears", 16}, {"", -1},
};

// The codes must match the enum at the top of MtnRename.
const OptionEntry kRenameOptions[] = {
    {"-START", 0}, {"-STOP", 1}, {"-NAME", 2}, {"-FULL", 3}, {"-REVERSE", 4}, {"", -1},
};

bool MtnServoAdd(PtrArray<MotionData>& motions, ScriptState& state) {
  uint32_t mask = 0;
  // The whole line is read before a motion is touched, so a bad word changes nothing.
  if (!ReadJointMask(state, mask)) return false;
  for (int32_t i = 0; i < motions.count; ++i) motions.Get(i)->AddJoints(mask, state.model);
  return true;
}

bool MtnServoDelete(PtrArray<MotionData>& motions, ScriptState& state) {
  uint32_t mask = 0;
  if (!ReadJointMask(state, mask)) return false;
  for (int32_t i = 0; i < motions.count; ++i) motions.Get(i)->DeleteJoints(mask);
  return true;
}

bool MtnServoType(PtrArray<MotionData>& motions, ScriptState& state) {
  int32_t requested = 0;
  int32_t groupCount = 0;
  std::string word;
  while (NextWord(state, word)) {
    int32_t bits = LookupScriptOption(state, word.c_str(), kServoGroupOptions);
    if (bits == 0) return false;
    // A group is a repeat when all its bits are already asked for, so -legs after -all is refused,
    // while -all after -legs widens the request.
    if ((requested & bits) == bits) {
      return ReportError(state, FormatText("Motion servo group '%s' already defined", word.c_str()));
    }
    if (bits == kAllGroups) {
      requested = kAllGroups;
      groupCount = 1;
    } else {
      requested |= bits;
      ++groupCount;
    }
  }
  if (requested == 0) return ReportError(state, "MTN_SERVOTYPE expecting motion servo group");
  if (requested == kAllGroups) groupCount = 1;
  if (motions.count == 0) return true;

  int32_t present = 0;
  for (int32_t i = 0; i < motions.count; ++i) present |= GroupBitsOf(*motions.Get(i));
  if (present == requested) return true;

  if (present == kAllGroups && motions.count == 1) {
    // Split the one motion of all joints into one motion per requested group.
    MotionData* first = motions.Get(0);
    // The copies are made while the first motion still has all its joints; the loop below trims it
    // along with them.
    for (int32_t i = 1; i < groupCount; ++i) AddNewMotion(motions)->Assign(*first);
    for (int32_t i = 0; i < groupCount && i < motions.count; ++i) {
      const ServoGroup& group = LowestGroup(requested);
      // Clearing the bit moves the next motion on to the next group: a request of 12 makes motion
      // 0 the legs (4) and motion 1 the tail (8).
      requested &= ~group.bit;
      MotionData& motion = *motions.Get(i);
      MakeGroupMotion(motion, group);
      motion.DeleteJoints(kAllJointIds & ~group.keptMask);
    }
    return true;
  }

  // Missing groups are added before extra ones go, so that there is still a motion to copy from.
  // With present 6 and requested 12, missing is 8; the tail copy makes present 14, extra is then
  // 2, and removing the head motion leaves 12.
  int32_t missing = requested & ~present;
  while (missing != 0) {
    MotionData* first = motions.Get(0);
    MotionData& motion = *AddNewMotion(motions);
    motion.Assign(*first);
    const ServoGroup& group = LowestGroup(missing);
    present |= group.bit;
    missing &= ~group.bit;
    MakeGroupMotion(motion, group);
    motion.AddJoints(group.keptMask, state.model);
    motion.DeleteJoints(kAllJointIds & ~group.keptMask);
  }

  int32_t extra = present & ~requested;
  for (int32_t i = 0; i < motions.count;) {
    MotionData* motion = motions.Get(i);
    int32_t bits = GroupBitsOf(*motion);
    if (bits != kAllGroups && (bits & extra) != 0) {
      present &= ~bits;
      // The index stays put, as the next motion moves into this place.
      motions.RemoveAt(i);
      // Nothing else refers to a motion that has not been linked yet.
      delete motion;
    } else {
      ++i;
    }
  }
  if (present != requested) ScriptError(state, "MTN_SERVOTYPE internal error.  Servo group mismatch.");
  return true;
}

bool MtnRename(PtrArray<MotionData>& motions, ScriptState& state) {
  enum { kStart, kStop, kName, kFull, kReverse };
  bool startGiven = false, stopGiven = false, nameGiven = false, fullGiven = false;
  bool reverse = false;
  std::string newStart, newStop, newName, fullName;
  std::string word;
  while (NextWord(state, word)) {
    switch (LookupOption(word.c_str(), kRenameOptions)) {
      case kStart:
        if (startGiven) return ReportError(state, "Already specified start position");
        startGiven = true;
        NextWord(state, newStart);
        break;
      case kStop:
        if (stopGiven) return ReportError(state, "Already specified stop position");
        stopGiven = true;
        NextWord(state, newStop);
        break;
      case kName:
        if (nameGiven || fullGiven) return ReportError(state, "Already specified new name");
        nameGiven = true;
        NextWord(state, newName);
        if (!IsAlnumText(newName.c_str())) {
          return ReportError(state, "Must use only alphanumeric characters (A-Z, 0-9) in action names");
        }
        break;
      case kFull:
        if (nameGiven || fullGiven) return ReportError(state, "Already specified new name");
        if (startGiven || stopGiven || reverse) {
          return ReportError(state, "Cannot specify both full name & start/stop/reverse position");
        }
        fullGiven = true;
        NextWord(state, fullName);
        if (!IsFullNameText(fullName)) {
          return ReportError(state, "Must use only alphanumeric characters (A-Z, 0-9) in action names");
        }
        break;
      case kReverse:
        if (startGiven || stopGiven) {
          return ReportError(state, "Cannot specify both reverse & start/stop position");
        }
        reverse = true;
        break;
      default:
        break;
    }
  }

  for (int32_t i = 0; i < motions.count; ++i) {
    MotionData& motion = *motions.Get(i);
    if (fullGiven) {
      // The full name replaces the first letter too, and that letter is what MtnServoType later
      // reads as the motion's group.
      motion.SetMotionName(fullName);
      continue;
    }
    std::string prefix, start, stop, name;
    motion.MapMotionName(&prefix, &start, &stop, &name);
    // The new name is put together from all four parts, so a name that lacks one cannot be
    // rebuilt.
    if (prefix.empty() || start.empty() || stop.empty() || name.empty()) {
      return ReportError(state, FormatText("Motion name '%s' is uneditable (use '-full' instead)",
                                           motion.motionName.c_str()));
    }
    if (reverse) start.swap(stop);
    if (startGiven) start = newStart;
    if (stopGiven) stop = newStop;
    if (nameGiven) name = newName;
    // The parts a, stand, sit and turn give a_stand#sit_turn, or a_sit#stand_turn with -REVERSE.
    motion.SetMotionName(prefix + "_" + start + "#" + stop + "_" + name);
  }
  return true;
}

bool MtnDump(PtrArray<MotionData>& motions, ScriptState&) {
  for (int32_t i = 0; i < motions.count; ++i) ShowMotionDump(*motions.Get(i));
  return true;
}
