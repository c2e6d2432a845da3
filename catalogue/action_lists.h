// Action-name lists: the name/MWCID pairs of ACTION.CFG, ACTION.EXT and the
// reference lists, the cache of reference lists and the required actions (ACTION.REQ).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

constexpr int32_t kMaxListLines = 4096;
constexpr int32_t kListGrowth = 256;
constexpr int kActionListCacheSize = 4;

struct ActionNameEntry {
  std::string names;       // one name, or alternatives separated by blanks or tabs
  int32_t MWCID = 0;       // -1 where unknown
  int32_t secondNumber = 0;  // carried from a reference list; 0 for added entries
  std::string text;        // rest of a reference list's line
};

class ActionNameList {
 public:
  ActionNameList() { Reset(0); }

  // Empties the list and its name; reserves room for n entries.
  void Reset(int32_t room);
  // First entry holding the name as one of its whitespace-separated names, or -1.
  int32_t IndexOf(const char* name) const;
  int32_t NumberOf(const char* name) const;
  // Appends without looking for the name; returns the new entry's index.
  int32_t Add(const char* names, int32_t mwcid);
  int32_t SetNumber(const char* name, int32_t mwcid);
  bool Remove(const char* name);
  // Fills the list from a reference list image; returns the lines read, or -1
  // when the image has more lines than a list may hold.
  int32_t Parse(const char* member, const char* data, int32_t length);
  void Write(const char* path) const;

  int32_t Count() const { return count; }
  const ActionNameEntry& Entry(int32_t i) const { return entries[size_t(i)]; }

  std::string name;  // member the list was read from; empty for lists the build makes
  int32_t capacity = 0;

 private:
  // Calls `visit` with each single name of an entry's names text.
  template <class Visit>
  static void ForEachName(const std::string& names, Visit visit);
  void AddToLookup(int32_t index) const;
  void BuildLookup() const;
  int32_t IndexOfSerial(uint64_t serial) const;

  int32_t count = 0;
  std::vector<ActionNameEntry> entries;
  // Every entry gets a serial number, rising in list order, so a serial's index is
  // found by binary search and removals need not renumber the lookup.
  mutable std::vector<uint64_t> serials;
  mutable uint64_t nextSerial = 0;
  // Single name -> serials of the entries holding it, oldest first.
  mutable std::unordered_map<std::string, std::vector<uint64_t>> lookup;
  mutable bool lookupValid = false;
};

struct ActionListCacheSlots {
  ActionNameList lists[kActionListCacheSize];
  int used = 0;
};

// Reference lists read so far; a list stays cached until the process ends.
extern ActionListCacheSlots ActionListCache;
// Built-in, system and imported actions (written as ACTION.EXT): a cache slot or a
// list made during the run.
extern ActionNameList* BuiltinActions;
extern ActionNameList UserActions;
extern ActionNameList RequiredActions;

// The cached reference list of the member, reading it on first use; null when the
// member cannot be read or the cache is full.
ActionNameList* LoadActionList(const char* member);
// Parses a reference list image into `list` and checks its line count; bad lists
// end the run naming `member`.
void ReadActionListImage(ActionNameList& list, const char* member, const uint8_t* data,
                         int32_t size);
int32_t LookupActionNumber(const char* member, const char* name);
// Fills RequiredActions from the member; any failure ends the run.
void ReadRequiredActions(const char* member);
// The same from the list's bytes.
void ReadRequiredActionsImage(const uint8_t* data, int32_t size);

// Empties the lists and the cache and drops BuiltinActions, for tests.
void ResetActionLists();
// Empties the cache of lists read from the package only, for a package that is closed.
void ResetCachedActionLists();
