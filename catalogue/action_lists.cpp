// Action-name lists: reading reference lists and ACTION.REQ from the reference
// package, the list operations, and writing ACTION.CFG / ACTION.EXT.
#include "catalogue/action_lists.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "refpkg/ref_package.h"
#include "support/file_io.h"
#include "support/messages.h"
#include "support/text.h"

// Keeps lists of action names with their MWCIDs: parsed from text, searched by single name, edited
// and written out in tab-aligned columns. An entry may hold several names, so a lookup leads from
// each single name to its entries; Add and Remove keep it current, while Parse marks it stale for
// the next search to rebuild. LoadActionList parses a member once into a cache slot and returns a
// pointer into that cache. ReadRequiredActions takes its numbers from BuiltinActions, which must
// be set beforehand.
ActionListCacheSlots ActionListCache;
ActionNameList* BuiltinActions = nullptr;
ActionNameList UserActions;
ActionNameList RequiredActions;

namespace {

constexpr int32_t kMaxRequiredLineLength = 1023;

// The delimiters of a names text, as HasToken and NextToken see them.
bool IsNameDelimiter(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// White space between the fields of one reference list line.
bool IsFieldSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Length of the line at `pos`, its line feed included, bounded by the data.
int32_t LineSpan(const char* data, int32_t length, int32_t pos) {
  // For "ab\ncd" the span is 3 at position 0 and 2 at position 3, where the data ends the line. It
  // is at least 1 inside the data, so callers' loops advance.
  int32_t end = pos;
  while (end < length) {
    if (data[end++] == '\n') break;
  }
  return end - pos;
}

// Reads an optionally signed decimal number; false (nothing consumed) without digits.
bool ReadDecimal(const std::string& line, size_t& pos, int32_t& value) {
  // Works on a copy of the position, so a lone "-" leaves `pos` where it was.
  size_t p = pos;
  bool negative = false;
  if (p < line.size() && (line[p] == '-' || line[p] == '+')) negative = line[p++] == '-';
  if (p >= line.size() || line[p] < '0' || line[p] > '9') return false;
  int64_t magnitude = 0;
  for (; p < line.size() && line[p] >= '0' && line[p] <= '9'; ++p) {
    // Growth stops above 0xFFFFFFFF, which keeps the value far inside 64 bits, yet the remaining
    // digits are still consumed. "99999999999" stops at 9999999999 and is then clamped to
    // 2147483647.
    if (magnitude <= INT64_C(0xFFFFFFFF)) magnitude = magnitude * 10 + (line[p] - '0');
  }
  int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > INT32_MAX) signedValue = INT32_MAX;
  if (signedValue < INT32_MIN) signedValue = INT32_MIN;
  value = int32_t(signedValue);
  pos = p;
  return true;
}

void SkipFieldSpace(const std::string& line, size_t& pos) {
  while (pos < line.size() && IsFieldSpace(line[pos])) ++pos;
}

// One line of a reference list: name, MWCID, second number, text.
void ParseListLine(const std::string& line, ActionNameEntry& entry) {
  // "WALK 24001 0 walks on" gives the name WALK, the numbers 24001 and 0 and the text "walks on",
  // whose inner blanks are kept.
  size_t pos = 0;
  SkipFieldSpace(line, pos);
  size_t begin = pos;
  while (pos < line.size() && !IsFieldSpace(line[pos])) ++pos;
  entry.names = CapText(line.substr(begin, pos - begin));
  // A missing or unreadable field leaves it and the fields after it empty.
  SkipFieldSpace(line, pos);
  if (!ReadDecimal(line, pos, entry.MWCID)) return;
  SkipFieldSpace(line, pos);
  if (!ReadDecimal(line, pos, entry.secondNumber)) return;
  SkipFieldSpace(line, pos);
  entry.text = CapText(line.substr(pos));
}

ActionNameList* FindCachedList(const char* member) {
  for (int i = 0; i < ActionListCache.used; ++i) {
    if (SamePath(ActionListCache.lists[i].name.c_str(), member)) return &ActionListCache.lists[i];
  }
  return nullptr;
}

bool IsCacheSlot(const ActionNameList* list) {
  for (const ActionNameList& slot : ActionListCache.lists) {
    if (&slot == list) return true;
  }
  return false;
}

}  // namespace

void ActionNameList::Reset(int32_t room) {
  entries.clear();
  entries.shrink_to_fit();
  serials.clear();
  name.clear();
  count = 0;
  capacity = room > 0 ? room : 0;
  if (capacity > 0) entries.reserve(size_t(capacity));
  lookup.clear();
  // An empty lookup is correct for an empty list. nextSerial is not set back, so serials given out
  // later are still ascending.
  lookupValid = true;
}

template <class Visit>
void ActionNameList::ForEachName(const std::string& names, Visit visit) {
  size_t pos = 0;
  while (pos < names.size()) {
    while (pos < names.size() && IsNameDelimiter(names[pos])) ++pos;
    size_t begin = pos;
    while (pos < names.size() && !IsNameDelimiter(names[pos])) ++pos;
    // Reached with nothing collected when the text ends in delimiters; without the break an empty
    // name would be visited.
    if (pos == begin) break;
    visit(names.substr(begin, pos - begin));
  }
}

void ActionNameList::AddToLookup(int32_t index) const {
  // The lookup stores serials rather than indexes because Remove shifts the indexes of later
  // entries, while a serial stays with its entry. Each new serial goes at the end, so the vector
  // stays sorted for binary search.
  uint64_t serial = nextSerial++;
  serials.push_back(serial);
  ForEachName(entries[size_t(index)].names, [&](const std::string& single) {
    std::vector<uint64_t>& holders = lookup[single];
    // An entry such as "WALK WALK" is noted once. Looking at the last holder is enough, since this
    // entry has the newest serial.
    if (holders.empty() || holders.back() != serial) holders.push_back(serial);
  });
}

void ActionNameList::BuildLookup() const {
  lookup.clear();
  serials.clear();
  for (int32_t i = 0; i < count; ++i) AddToLookup(i);
  lookupValid = true;
}

int32_t ActionNameList::IndexOfSerial(uint64_t serial) const {
  // `serials` runs parallel to `entries`, so the position found is the entry's index: with 10, 11,
  // 12 and 11 removed, serial 12 is at index 1. The serial must be present, or the result is
  // merely where it would be inserted.
  auto found = std::lower_bound(serials.begin(), serials.end(), serial);
  return int32_t(found - serials.begin());
}

int32_t ActionNameList::IndexOf(const char* wanted) const {
  if (!lookupValid) BuildLookup();
  auto found = lookup.find(wanted);
  if (found == lookup.end() || found->second.empty()) return -1;
  // The first holder has the lowest serial, so the earliest entry wins when several hold the name.
  return IndexOfSerial(found->second.front());
}

int32_t ActionNameList::NumberOf(const char* wanted) const {
  int32_t index = IndexOf(wanted);
  // An entry whose own MWCID is -1 cannot be told from a missing name here.
  return index < 0 ? -1 : entries[size_t(index)].MWCID;
}

int32_t ActionNameList::Add(const char* names, int32_t mwcid) {
  if (count >= capacity) {
    capacity = count + kListGrowth;
    entries.reserve(size_t(capacity));
  }
  ActionNameEntry entry;
  entry.names = CapText(names);
  entry.MWCID = mwcid;
  entries.push_back(std::move(entry));
  int32_t index = count++;
  // A stale lookup is left alone; the rebuild at the next search covers the new entry too.
  if (lookupValid) AddToLookup(index);
  return index;
}

int32_t ActionNameList::SetNumber(const char* wanted, int32_t mwcid) {
  int32_t index = IndexOf(wanted);
  // Lookup keys are single names, so a text such as "WALK RUN" matches none and is appended as a
  // new entry.
  if (index < 0) return Add(wanted, mwcid);
  entries[size_t(index)].MWCID = mwcid;
  return index;
}

// Drops the whole entry, its other names included: removing RUN from "WALK RUN" also takes WALK
// away. Later entries with the same name stay and are found from then on.
bool ActionNameList::Remove(const char* wanted) {
  int32_t index = IndexOf(wanted);
  if (index < 0) return false;
  // Read before the erasures below, which move other serials to this index.
  uint64_t serial = serials[size_t(index)];
  ForEachName(entries[size_t(index)].names, [&](const std::string& single) {
    auto found = lookup.find(single);
    if (found == lookup.end()) return;
    std::vector<uint64_t>& holders = found->second;
    auto at = std::lower_bound(holders.begin(), holders.end(), serial);
    if (at != holders.end() && *at == serial) holders.erase(at);
    if (holders.empty()) lookup.erase(found);
  });
  entries.erase(entries.begin() + index);
  // Must go at the same index as the entry, or the two vectors would no longer match.
  serials.erase(serials.begin() + index);
  --count;
  return true;
}

int32_t ActionNameList::Parse(const char* member, const char* data, int32_t length) {
  // Set before the line check because the error message shows it, and kept aside below because
  // Reset clears it.
  name = CapText(member);
  int32_t lines = CountTextLines(reinterpret_cast<const uint8_t*>(data), length);
  if (lines > kMaxListLines) {
    ShowError("Invalid number of actions in '%s'.", name.c_str());
    return -1;
  }
  std::string keptName = name;
  Reset(lines + kListGrowth);
  name = keptName;
  // The list holds as many entries as lines were counted; a line-count mismatch is
  // the caller's to report, so lines beyond that are read but not kept.
  entries.resize(size_t(lines));
  count = lines;
  // The entries are filled directly, without AddToLookup, so the lookup has to be rebuilt before
  // it is used.
  lookupValid = false;

  int32_t read = 0;
  for (int32_t pos = 0; pos < length;) {
    int32_t span = LineSpan(data, length, pos);
    const char* line = data + pos;
    pos += span;
    // Spans of one or two bytes, such as "\r\n" or "A\n", are passed over and do not raise `read`.
    if (span <= 2) continue;
    int32_t end = span;
    if (line[end - 1] == '\n') --end;
    if (end > 0 && line[end - 1] == '\r') --end;
    // A zero byte ends what the line holds; the rest of the line is ignored.
    const void* zero = memchr(line, '\0', size_t(end));
    if (zero != nullptr) end = int32_t(static_cast<const char*>(zero) - line);
    ActionNameEntry entry;
    ParseListLine(std::string(line, size_t(end)), entry);
    if (read < count) entries[size_t(read)] = std::move(entry);
    ++read;
  }
  return read;
}

void ActionNameList::Write(const char* path) const {
  std::unique_ptr<OutputFile> out = CreateOutputFile(path, "w");
  // Created before the test for entries, so an empty list still leaves an empty file.
  if (count == 0) {
    out->Close();
    return;
  }
  char token[kTextBufferSize];
  int32_t longest = 0;
  for (int32_t i = 0; i < count; ++i) {
    const char* cursor = entries[size_t(i)].names.c_str();
    while (NextToken(token, &cursor)) longest = std::max(longest, int32_t(strlen(token)));
  }
  // The next multiple of 8 above the longest single name: 10 gives 10 - 2 + 8 = 16.
  int32_t column = longest - longest % 8 + 8;

  for (int32_t i = 0; i < count; ++i) {
    const ActionNameEntry& entry = entries[size_t(i)];
    const char* cursor = entry.names.c_str();
    while (NextToken(token, &cursor)) {
      int32_t length = int32_t(strlen(token));
      std::string line = token;
      // Pads to one tab stop short of the column; the tab before the number covers the last step.
      // With a column of 16, a 3-letter name gets one tab here and a 10-letter name none.
      for (int32_t width = length - length % 8 + 8; width < column; width += 8) line += '\t';
      line += FormatText("\t%d\t%d\t", entry.MWCID, entry.secondNumber);
      line += entry.text.empty() ? std::string(token) : entry.text;
      line += '\n';
      out->Write(line.data(), line.size());
    }
  }
  out->Close();
}

void ReadActionListImage(ActionNameList& list, const char* member, const uint8_t* data,
                         int32_t size) {
  int32_t read = list.Parse(member, reinterpret_cast<const char*>(data), size);
  if (read < 0) FatalError("Invalid number of actions in '%s'.", member);
  // Count is the number of lines counted beforehand, so a line that was counted but passed over as
  // too short ends up here.
  if (read != list.Count()) FatalError("Incorrect action count in '%s'.", member);
}

// The cache owns the result, so callers must not delete it. Null means that the member could not
// be read or that no slot is free.
ActionNameList* LoadActionList(const char* memberText) {
  ActionNameList* cached = FindCachedList(memberText);
  if (cached != nullptr) return cached;
  // Callers pass FormatText results, and reading the member formats texts of its own.
  const std::string kept = memberText;
  const char* member = kept.c_str();

  uint8_t* data = nullptr;
  int32_t size = 0;
  if (RefPackage.ReadMember(0, member, &data, &size) < 0) return nullptr;
  // The member's block has zero bytes behind its data, so it also reads as a text.
  if (ActionListCache.used >= kActionListCacheSize) {
    std::free(data);
    ShowMessage("Action name list cache overflow.\n");
    return nullptr;
  }
  ActionNameList& slot = ActionListCache.lists[ActionListCache.used++];
  ReadActionListImage(slot, member, data, size);
  std::free(data);
  return &slot;
}

int32_t LookupActionNumber(const char* member, const char* name) {
  ActionNameList* list = LoadActionList(member);
  // A list that cannot be loaded and a name not in it both give -1.
  return list == nullptr ? -1 : list->NumberOf(name);
}

void ReadRequiredActions(const char* member) {
  uint8_t* data = nullptr;
  int32_t size = 0;
  RefPackage.ReadRequiredMember(member, &data, &size);
  struct Release {
    uint8_t* data;
    // Frees the block on return and also when an exception passes through.
    ~Release() { std::free(data); }
  } release{data};
  ReadRequiredActionsImage(data, size);
}

void ReadRequiredActionsImage(const uint8_t* data, int32_t size) {
  int32_t lines = CountTextLines(data, size);
  if (lines < 1 || lines > kMaxListLines) FatalError("Invalid number of required actions.");
  RequiredActions.Reset(lines + kListGrowth);

  const char* text = reinterpret_cast<const char*>(data);
  char first[kTextBufferSize];
  for (int32_t pos = 0; pos < size;) {
    char c = text[pos];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++pos;
      continue;
    }
    int32_t span = LineSpan(text, size, pos);
    // As in a reference list, a zero byte ends what the line holds.
    size_t held = size_t(std::min(span, kMaxRequiredLineLength));
    const void* zero = memchr(text + pos, '\0', held);
    if (zero != nullptr) held = size_t(static_cast<const char*>(zero) - (text + pos));
    std::string line(text + pos, held);
    // Advances by the full span, not by `held`, so the tail of an overlong line is not taken for a
    // new line.
    pos += span;
    // The comment is cut at "#"; trailing blanks go only up to the line's last
    // other character, so blanks before a "#" followed by text stay in the names.
    size_t hash = line.find('#');
    if (hash != std::string::npos) line[hash] = '\0';
    size_t end = line.size();
    while (end > 0) {
      char back = line[end - 1];
      if (back != ' ' && back != '\t' && back != '\r' && back != '\n' && back != '\0') break;
      --end;
    }
    // "WALK  # note" is cut at 6 and keeps its two blanks, while "WALK  #" is trimmed to 4.
    // Without a "#", `hash` is npos, the largest value, and `end` decides.
    line.resize(std::min(end, hash));
    const char* cursor = line.c_str();
    if (!NextToken(first, &cursor)) continue;
    // The first name on the line sets the number for all its names; it is -1 when the builtin list
    // is absent or lacks that name.
    int32_t number = BuiltinActions != nullptr ? BuiltinActions->NumberOf(first) : -1;
    RequiredActions.SetNumber(line.c_str(), number);
  }
}

void ResetActionLists() {
  // The pointer may refer to a cache slot, which is part of an array and must not be deleted; any
  // other list is owned here.
  if (BuiltinActions != nullptr && !IsCacheSlot(BuiltinActions)) delete BuiltinActions;
  BuiltinActions = nullptr;
  ResetCachedActionLists();
  UserActions.Reset(0);
  RequiredActions.Reset(0);
}

void ResetCachedActionLists() {
  // Pointers from LoadActionList now refer to emptied lists, and the next loads refill those slots
  // with whatever member is asked for first.
  for (ActionNameList& slot : ActionListCache.lists) slot.Reset(0);
  ActionListCache.used = 0;
}
