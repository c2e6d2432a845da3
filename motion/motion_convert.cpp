// Converting a motion made for one model to the build's target: dropping the
// joints the target lacks, mapping every angle from the source joint's range onto
// the target's, splitting or merging the ERS-310's two head tilts, and translating
// the postures in motion names.
#include "motion/motion_convert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "motion/ers310_postures.h"
#include "motion/motion_data.h"
#include "support/build_options.h"
#include "support/messages.h"
#include "support/text.h"

// Moves a motion's angles, joint names and posture words from one robot model to another. convert
// decides whether work is needed, saves the second head tilt, drops the joints the target lacks
// and passes the remaining list positions to RemapJoint, which renames a joint and rescales its
// value in the keyframes. Both address joints by list position, because the id-to-slot map stays
// stale until ResolveJoints rebuilds it. MapMotionName is a separate path that leaves the motion
// itself unchanged.
const DesignCodeRow DesignCodeTable[3] = {
    {"210", "DRX-910"},
    {"220", "DRX-900"},
    {"310", "DRX-801"},
};

// The first column is the lookup key, so its entries must stay unique. Several keys share a
// replacement (sleep7 and sleep8 both become sleep6 on the ERS-220), so a translated posture
// cannot be mapped back.
const char PostureTable[kPostureRows][3][32] = {
    {"any", "any", "any"},
    {"fdb", "fdb", "fdb"},
    {"sit", "sit", "sit"},
    {"sit3", "sit3", "sit"},
    {"sit4", "sit4", "sit"},
    {"sit5", "sit5", "sit"},
    {"sit6", "sit6", "sit"},
    {"sit7", "sit7", "sit"},
    {"sith1", "sith1", "sith1"},
    {"sith2", "sit", "sith2"},
    {"sith3", "sith3", "sith3"},
    {"sith4", "sit", "sith4"},
    {"sleep", "sleep", "sleep"},
    {"sleep2", "sleep2", "sleepb"},
    {"sleep3", "sleep3", "sleepb"},
    {"sleep4", "sleep4", "sleep"},
    {"sleep5", "sleep5", "sleep"},
    {"sleep6", "sleep6", "sleep"},
    {"sleep7", "sleep6", "sleep"},
    {"sleep8", "sleep6", "sleep"},
    {"stand", "stand", "stand"},
    {"lift", "lift", "any"},
    {"sitb", "sitb", "sit"},
    {"sleepb", "sleepb", "sleepb"},
    {"sleepb1", "sleepb", "sleepb"},
    {"sleepb2", "sleepb", "sleepb"},
    {"sleepb3", "sleepb", "sleepb"},
    {"sleepb4", "sleepb", "sleepb"},
    {"sleepb5", "sleepb5", "sleepb"},
    {"sleepb6", "sleepb6", "sleep"},
    {"station", "station", "sleep"},
};

const char kConvertedMotionMaker[] = "Farrowdale Software";

namespace {

// MapMotionName's result, overwritten by the next call.
char mappedNameBuffer[kTextBufferSize];

int PostureRow(const std::string& posture) {
  // The match is exact, case included, and looks at the first column alone.
  for (int row = 0; row < kPostureRows; ++row) {
    if (posture == PostureTable[row][0]) return row;
  }
  return -1;
}

// The text from `from` up to the next '_', '#' or the end.
std::string PartUpTo(const std::string& text, size_t from) {
  // `from` may equal the text's length, as after a trailing '_'; substr then gives an empty part
  // instead of throwing.
  size_t end = text.find_first_of("_#", from);
  return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

}  // namespace

const char* DesignCodeOf(const char* model) {
  // The row is taken by reference so that the returned pointer leads into the table; a copied row
  // would leave it dangling.
  for (const DesignCodeRow& row : DesignCodeTable) {
    if (SameText(row.model, model)) return row.code;
  }
  return nullptr;
}

bool MotionData::convert(const char* sourceModel) {
  // Text that is not a number becomes 0, which has no joint table, so the motion is refused below
  // unless its design code already fits the target.
  int32_t sourceNumber = atoi(sourceModel);
  int32_t target = BuildOptions.platformNumber;
  const char* targetName = BuildOptions.platformName.c_str();
  if (sourceNumber == target) return true;
  for (const DesignCodeRow& row : DesignCodeTable) {
    // The motion's own design code outranks sourceModel: if it already names the target, nothing
    // is rescaled.
    if (SameText(designCode.c_str(), row.code) && SameText(targetName, row.model)) return true;
  }
  const JointInfo* sourceTable = JointTableFor(sourceNumber);
  const JointInfo* targetTable = JointTableFor(target);
  if (sourceTable == nullptr || targetTable == nullptr) return false;

  // The early returns above leave the motion unchanged; from here on it is altered, even when the
  // final result is false.
  makerName = kConvertedMotionMaker;
  const char* code = DesignCodeOf(FormatText("%d", target));
  designCode = code ? code : "";

  // The ERS-310's second head tilt goes with the joints the other models lack; its
  // angles are kept for the merge into the one tilt of the target.
  savedTilt2Degrees_.clear();
  if (sourceNumber == 310) {
    int32_t tilt2 = -1;
    for (int32_t p = 0; p < jointCount && p < kMaxJoints; ++p) {
      if (FindJointId(jointNames[size_t(p)].c_str(), sourceTable) == kJointHeadTilt2) tilt2 = p;
    }
    // This must happen before the removal loop, which deletes the joint's values. The zeros stand
    // when the motion has no second tilt.
    savedTilt2Degrees_.assign(size_t(keyframeCount), 0);
    for (int32_t k = 0; tilt2 >= 0 && k < keyframeCount; ++k) {
      savedTilt2Degrees_[size_t(k)] =
          ToDegrees(keyframes[size_t(k)].ints[kRecordHeaderInts + tilt2]);
    }
  }

  for (int32_t p = 0; p < jointCount;) {
    int32_t id = FindJointId(jointNames[size_t(p)].c_str(), sourceTable);
    if (FindJointRow(targetTable, id) == nullptr) {
      // Removal slides the next joint into position p, so p must not advance or that joint would
      // be skipped.
      RemoveJoint(p);
    } else {
      ++p;
    }
  }
  // A joint inserted at p + 1 carries a target name, which the source table lacks.
  for (int32_t p = 0; p < jointCount; ++p) {
    int32_t id = FindJointId(jointNames[size_t(p)].c_str(), sourceTable);
    if (FindJointRow(targetTable, id) != nullptr)
      RemapJoint(p, id, sourceNumber, sourceTable, target, targetTable);
  }
  savedTilt2Degrees_.clear();
  // Removing, inserting and renaming joints leave jointSlot as it was, so it is rebuilt before the
  // posture adjustment receives the motion.
  ResolveJoints(FormatText("convert %s to %s", sourceModel, targetName));
  if (target == 310) AdjustErs310Postures(*this);
  // A motion that shares no joint with the target ends up with an empty list and reports false.
  return jointCount > 0;
}

void MotionData::RemapJoint(int32_t p, int32_t id, int32_t source, const JointInfo* sourceTable,
                            int32_t target, const JointInfo* targetTable) {
  if (p < 0 || p >= kJointSlots) FatalError("Bad servo index %d.", p);
  const JointInfo* sourceRow = FindJointRow(sourceTable, id);
  const JointInfo* targetRow = FindJointRow(targetTable, id);
  if (sourceRow == nullptr || targetRow == nullptr || p >= jointCount) return;
  int32_t sMin = sourceRow->minimum, sMax = sourceRow->maximum;
  int32_t tMin = targetRow->minimum, tMax = targetRow->maximum;
  int32_t sRange = sMax - sMin + 1;
  int32_t tRange = tMax - tMin + 1;
  // Ranges count both end degrees. With a source of -50 to 49 (100) and a target of 0 to 49 (50)
  // the scale is 0.5, and -10 becomes (-10 + 50) x 0.5 + 0 = 20.
  double scale = double(tRange) / sRange;
  SetJointName(p, targetRow->name);
  const int slot = kRecordHeaderInts + p;

  if (target == 310 && id == kJointHeadTilt) {
    // The combined tilt runs over both joints: the first down to its minimum, the
    // second below that.
    const JointInfo* tilt2Row = targetRow + 1;
    // The row after the head tilt must be the second tilt in the ERS-310 table. The insertion
    // shifts later values up by one in the keyframes, and the loop below fills both tilt slots.
    InsertJoint(p + 1, tilt2Row->name);
    int32_t base = tMin + tilt2Row->minimum;
    double scale2 = double(tRange + (tilt2Row->maximum - tilt2Row->minimum)) / sRange;
    for (int32_t k = 0; k < keyframeCount; ++k) {
      int32_t* ints = keyframes[size_t(k)].ints;
      // x is the combined angle. With tilts of -20 to 19 and -10 to 0 and a source of 0 to 99,
      // scale2 is 50/100 and base -30: source 10 gives x = -25, split into -20 and -5, while
      // source 60 gives 0 and 0. The two parts add up to x.
      int32_t x = RoundToInt((ToDegrees(ints[slot]) - sMin) * scale2) + base;
      int32_t tilt = x > tMin ? x : tMin;
      int32_t tilt2 = x > tMin ? 0 : x - tMin;
      ints[slot] = ToMicroradians(tilt);
      ints[slot + 1] = ToMicroradians(tilt2);
    }
    return;
  }
  if (source == 310 && id == kJointHeadTilt) {
    const JointInfo* tilt2Row = sourceRow + 1;
    int32_t base = sMin + tilt2Row->minimum;
    // The inverse of the split: both tilts are added, measured from their joint minimum and scaled
    // by the target's range over the combined one. In the split's example, -20 and -5 give (-25 +
    // 30) x 2 + 0 = 10 again.
    double scale2 = double(tRange) / (sRange + (tilt2Row->maximum - tilt2Row->minimum));
    for (int32_t k = 0; k < keyframeCount; ++k) {
      int32_t* ints = keyframes[size_t(k)].ints;
      // A motion without the second tilt counts it as 0 degrees.
      int32_t tilt2 = size_t(k) < savedTilt2Degrees_.size() ? savedTilt2Degrees_[size_t(k)] : 0;
      int32_t x = RoundToInt((ToDegrees(ints[slot]) + tilt2 - base) * scale2) + tMin;
      ints[slot] = ToMicroradians(x);
    }
    return;
  }
  // With equal ranges the name alone changes; running the loop would needlessly cut the stored
  // values to whole degrees.
  if (sMin == tMin && sMax == tMax) return;
  for (int32_t k = 0; k < keyframeCount; ++k) {
    int32_t* ints = keyframes[size_t(k)].ints;
    ints[slot] = ToMicroradians(RoundToInt((ToDegrees(ints[slot]) - sMin) * scale) + tMin);
  }
}

const char* MotionData::MapMotionName(std::string* prefix, std::string* start, std::string* stop,
                                      std::string* name) const {
  for (std::string* part : {prefix, start, stop, name}) {
    if (part) part->clear();
  }
  CopyText(mappedNameBuffer, sizeof mappedNameBuffer, motionName.c_str());
  const std::string& text = motionName;

  std::string p = PartUpTo(text, 0);
  size_t at = p.size();
  // A name that breaks the pattern comes back untranslated, with just the out arguments found so
  // far filled: none here, the prefix alone if '#' is missing.
  if (at >= text.size() || text[at] != '_') return mappedNameBuffer;
  if (prefix) *prefix = p;
  std::string s = PartUpTo(text, at + 1);
  at += 1 + s.size();
  if (at >= text.size() || text[at] != '#') return mappedNameBuffer;
  // The out arguments receive the postures as written in the name, before translation.
  if (start) *start = s;
  std::string e = PartUpTo(text, at + 1);
  at += 1 + e.size();
  if (stop) *stop = e;
  // The rest may hold further underscores: "a_sit#stand_b_c" gives "b_c". It is returned through
  // this argument and is not part of the translated result.
  if (at < text.size() && name) *name = text.substr(at + 1);

  int startRow = PostureRow(s);
  if (startRow < 0) ShowMessage("Unknown motion start position '%s'\n", s.c_str());
  int stopRow = PostureRow(e);
  if (stopRow < 0) ShowMessage("Unknown motion stop position '%s'\n", e.c_str());
  // Column 0 needs no replacement, since the lookup key is that column's own text; the lookups
  // still report unknown postures.
  int column = BuildOptions.platformNumber == 220 ? 1 : BuildOptions.platformNumber == 310 ? 2 : 0;
  if (column > 0) {
    if (startRow >= 0) s = PostureTable[startRow][column];
    if (stopRow >= 0) e = PostureTable[stopRow][column];
  }
  // "walk_sith2#sleep7" becomes "walk_sit#sleep6" for the ERS-220 and "walk_sith2#sleep" for the
  // ERS-310. An unknown posture is kept as written.
  snprintf(mappedNameBuffer, sizeof mappedNameBuffer, "%s_%s#%s", p.c_str(), s.c_str(), e.c_str());
  return mappedNameBuffer;
}
