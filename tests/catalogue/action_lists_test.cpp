// Action-name lists: list operations, reference list reading and its count checks,
// the cache, ACTION.REQ, and the tab columns of written lists.
#include "catalogue/action_lists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "refpkg/ref_package.h"
#include "support/build_options.h"
#include "support/text.h"
#include "tests/support/byte_surgery.h"
#include "tests/support/test_helpers.h"

using testing_support::MakeHostDir;
using testing_support::ReadHostFile;
using testing_support::TempDir;
using testing_support::WriteHostFile;

namespace {

// A KORBAS folder in a temporary directory, opened as the reference package.
class ActionListsTest : public testing::Test {
 protected:
  // The option, action-list and package state outlives each test, so it is cleared before the
  // package is opened. The KORBAS/210 folder has to exist by the time OpenDirectory is called. A
  // failed ASSERT here makes gtest skip the test body, so no test runs without an open package.
  void SetUp() override {
    ResetBuildOptions();
    BuildOptions.noBackup = true;
    ResetActionLists();
    RefPackage.Reset();
    MakeHostDir(dir.File("KORBAS/210"));
    ASSERT_EQ(1, RefPackage.OpenDirectory((dir.Backslashed() + "\\KORBAS").c_str()));
  }
  // Runs before the dir member is destroyed, so the package is reset while its folder is still on
  // disk.
  void TearDown() override {
    ResetActionLists();
    RefPackage.Reset();
  }
  // Takes a host path with forward slashes below KORBAS. The tests call it after SetUp has opened
  // the package, so they rely on files added later being found, and a second call for the same
  // name replaces the contents.
  void Member(const std::string& name, const std::string& contents) {
    WriteHostFile(dir.File("KORBAS/" + name), contents);
  }
  // Each call writes the same OUT.CFG, so the result always belongs to the list passed last. The
  // bytes come back with their CR LF line ends, which the tests compare literally.
  std::string Written(const ActionNameList& list) {
    std::string path = dir.Backslashed() + "\\OUT.CFG";
    list.Write(path.c_str());
    return ReadHostFile(dir.File("OUT.CFG"));
  }

  TempDir dir;
};

// The first entry holding the name, the slow way.
int32_t ScanIndexOf(const ActionNameList& list, const char* name) {
  // Going upward gives the lowest index when several entries hold the name. IndexOf has to agree
  // with that even after removals.
  for (int32_t i = 0; i < list.Count(); ++i) {
    if (HasToken(name, list.Entry(i).names.c_str())) return i;
  }
  return -1;
}

// Column (tab stops every 8) at which the MWCID of a written line starts.
int32_t NumberColumn(const std::string& line) {
  // The first tab ends the name, and the search for a non-tab from there skips the whole run of
  // tabs. For "A\t\t5" the tab is at 1 and the number at 3. A minus sign counts as the start of
  // the number.
  size_t lastTab = line.find('\t');
  size_t digits = line.find_first_not_of('\t', lastTab);
  int32_t column = 0;
  // A tab moves to the next multiple of 8, even from a column that is already one. "A\t" goes 1,
  // then 1 - 1 + 8 = 8; an eight-letter name goes 8, then 8 - 0 + 8 = 16.
  for (size_t i = 0; i < digits; ++i) column = line[i] == '\t' ? column - column % 8 + 8 : column + 1;
  return column;
}

}  // namespace

TEST_F(ActionListsTest, AddIndexOfAndWriteOfAlternativeNames) {
  ActionNameList list;
  // Add returns the index of the new entry. One entry may hold several alternative names separated
  // by blanks, all sharing one number.
  EXPECT_EQ(0, list.Add("A B", 29001));
  EXPECT_EQ(0, list.IndexOf("B"));
  EXPECT_EQ(0, list.IndexOf("A"));
  // Lookups compare single names: the joined text "A B" is not a name, the empty string matches
  // nothing, and case counts.
  EXPECT_EQ(-1, list.IndexOf("A B"));
  EXPECT_EQ(-1, list.IndexOf(""));
  EXPECT_EQ(-1, list.IndexOf("a"));
  EXPECT_EQ(29001, list.NumberOf("B"));
  EXPECT_EQ(-1, list.NumberOf("C"));
  // Writing gives each alternative name a line of its own, with that name and not the joined text
  // as the last field.
  EXPECT_EQ("A\t29001\t0\tA\r\nB\t29001\t0\tB\r\n", Written(list));
}

TEST_F(ActionListsTest, SetNumberAndRemove) {
  ActionNameList list;
  list.Add("WALK", 1);
  list.Add("SIT", 2);
  list.Add("WALK", 3);
  // WALK is held by entries 0 and 2. Only the first is changed, and its index is returned.
  EXPECT_EQ(0, list.SetNumber("WALK", 10));
  EXPECT_EQ(10, list.Entry(0).MWCID);
  EXPECT_EQ(3, list.Entry(2).MWCID);
  // No entry holds RUN, so SetNumber appends one, and the returned 3 is its new index.
  EXPECT_EQ(3, list.SetNumber("RUN", 4));
  EXPECT_EQ(4, list.Count());

  // Only the first WALK goes. What is left is SIT 2, WALK 3, RUN 4, so WALK is now found at index
  // 1 with the number 3 that its second entry had all along.
  EXPECT_TRUE(list.Remove("WALK"));
  EXPECT_EQ("SIT", list.Entry(0).names);
  EXPECT_EQ(1, list.IndexOf("WALK"));
  EXPECT_EQ(3, list.NumberOf("WALK"));
  EXPECT_FALSE(list.Remove("NOBODY"));

  ActionNameList single;
  single.Add("ONLY", 7);
  // Removing the last entry must leave a list that can still be searched and written, giving an
  // empty file and not a stray line.
  EXPECT_TRUE(single.Remove("ONLY"));
  EXPECT_EQ(0, single.Count());
  EXPECT_EQ(-1, single.IndexOf("ONLY"));
  EXPECT_EQ("", Written(single));
}

TEST_F(ActionListsTest, LookupsMatchAPlainScanOnLargeLists) {
  // The fixed seed makes every run build the same list, so a failure can be repeated.
  constexpr uint32_t kSeed = 7;
  std::mt19937 random(kSeed);
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  ActionNameList list;
  for (int i = 0; i < 10000; ++i) {
    // 10000 entries draw on only 5000 names, so many names occur more than once and the
    // first-entry rule is really exercised. About a third of the entries hold two names, which may
    // even be equal.
    std::string names = "N" + std::to_string(random() % 5000);
    if (random() % 3 == 0) names += " N" + std::to_string(random() % 5000);
    list.Add(names.c_str(), i);
  }
  for (int round = 0; round < 3; ++round) {
    // The plain scan is slow, so only every 53rd name is compared: N0, N53 and so on up to N4982,
    // 95 names a round.
    for (int n = 0; n < 5000; n += 53) {
      std::string name = "N" + std::to_string(n);
      ASSERT_EQ(ScanIndexOf(list, name.c_str()), list.IndexOf(name.c_str())) << name;
    }
    // Removals shift the entries; the lookups must follow.
    for (int n = 0; n < 300; ++n) list.Remove(("N" + std::to_string(random() % 5000)).c_str());
    // An append after the removals makes the next round check lookups that have been through both
    // kinds of change.
    list.Add("N1 N2", -5);
  }
}

TEST_F(ActionListsTest, ParseReadsTheFieldsOfEachLine) {
  // The four lines mix spaces and tabs as separators, CR LF and LF as line ends, leading blanks,
  // and lines that stop after the number or the name. Numbers that are left out read as 0 and a
  // missing text as empty.
  const char kData[] = "A 5 7 some text\r\nB\t-3\t0\tx\n  C 12\nDD\n";
  ActionNameList list;
  EXPECT_EQ(4, list.Parse("210\\ACTION.EXT", kData, int32_t(strlen(kData))));
  EXPECT_EQ("210\\ACTION.EXT", list.name);
  ASSERT_EQ(4, list.Count());
  const struct {
    const char* names;
    int32_t mwcid;
    int32_t second;
    const char* text;
  } kExpected[] = {{"A", 5, 7, "some text"}, {"B", -3, 0, "x"}, {"C", 12, 0, ""}, {"DD", 0, 0, ""}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kExpected[i].names, list.Entry(i).names);
    EXPECT_EQ(kExpected[i].mwcid, list.Entry(i).MWCID);
    EXPECT_EQ(kExpected[i].second, list.Entry(i).secondNumber);
    EXPECT_EQ(kExpected[i].text, list.Entry(i).text);
  }
  ActionNameList first;
  // 17 bytes are exactly the first line: 15 characters and its CR LF. Parse must stop there
  // although the buffer goes on.
  first.Parse("x", kData, 17);
  first.Add("LONGNAME", 24001);
  // LONGNAME has 8 characters, so its tab leads to column 16. "A" needs two tabs to reach the same
  // column.
  EXPECT_EQ("A\t\t5\t7\tsome text\r\nLONGNAME\t24001\t0\tLONGNAME\r\n", Written(first));
}

TEST_F(ActionListsTest, WrittenListsReadBack) {
  ActionNameList list;
  list.Add("WALK", 24001);
  list.Add("SIT DOWN", 29001);
  list.Add("A_RATHER_LONG_ACTION_NAME", -1);
  std::string text = Written(list);
  ActionNameList back;
  ReadActionListImage(back, "ACTION.CFG", reinterpret_cast<const uint8_t*>(text.data()),
                      int32_t(text.size()));
  // Three entries come back as four, because "SIT DOWN" was written as one line for SIT and one
  // for DOWN.
  ASSERT_EQ(4, back.Count());
  const struct {
    const char* names;
    int32_t mwcid;
  } kExpected[] = {{"WALK", 24001}, {"SIT", 29001}, {"DOWN", 29001}, {"A_RATHER_LONG_ACTION_NAME", -1}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kExpected[i].names, back.Entry(i).names);
    EXPECT_EQ(kExpected[i].mwcid, back.Entry(i).MWCID);
    EXPECT_EQ(0, back.Entry(i).secondNumber);
    EXPECT_EQ(kExpected[i].names, back.Entry(i).text);
  }
  // After the first round every entry holds a single name, so writing again has nothing left to
  // split and must give the same bytes.
  EXPECT_EQ(text, Written(back));
}

TEST_F(ActionListsTest, ParseOfEveryPrefixAndOfRandomBytesStaysInBounds) {
  const char kText[] = "WALK 24001 0 walk\r\nSIT 100 2 sit\r\n\0zero 1 2\r\nRUN 7 8 run";
  std::string data(kText, sizeof kText);  // the zero bytes inside and behind included
  // A prefix may end inside a name, a number or a CR LF pair, or next to the zero byte, so only a
  // range can be asked of the count.
  for (size_t length = 0; length < data.size(); ++length) {
    ActionNameList list;
    int32_t read = list.Parse("m", data.c_str(), int32_t(length));
    EXPECT_GE(read, 0);
    EXPECT_LE(read, 5);
  }
  constexpr uint32_t kSeed = 3;
  std::mt19937 random(kSeed);
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  for (int round = 0; round < 200; ++round) {
    std::string bytes(size_t(random() % 300), '\0');
    // One byte in four is forced to a line feed. Plain random bytes would rarely hold one, and
    // nearly all the input would be a single line.
    for (char& c : bytes) c = char(random() % 4 == 0 ? '\n' : random());
    ActionNameList list;
    EXPECT_GE(list.Parse("m", bytes.data(), int32_t(bytes.size())), 0);
  }
}

TEST_F(ActionListsTest, WriteAlignsTheNumbersAtTheColumn) {
  const struct {
    const char* names;
    int32_t column;
    size_t lines;
  } kCases[] = {{"A", 8, 2},
                {"ABCDEFG", 8, 2},
                {"ABCDEFGH", 16, 2},
                {"A ABCDEFGHIJ", 16, 3},
                {"SEVENTEENCHARSXYZ X", 24, 3}};
  // The longest single name in the list sets the column for all its lines, WAVE included. Seven
  // characters still fit before column 8, while eight need column 16, as at least one tab must
  // follow the name. The 17-character name moves the numbers to 24.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.names);
    ActionNameList list;
    list.Add(c.names, 24001);
    list.Add("WAVE", 24002);
    std::string text = Written(list);
    size_t lines = 0;
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find("\r\n", start);
      // The assertion also protects the loop: with end at npos, the addition below would wrap
      // round and start again near the front of the text.
      ASSERT_NE(std::string::npos, end);
      EXPECT_EQ(c.column, NumberColumn(text.substr(start, end - start)));
      start = end + 2;
      ++lines;
    }
    EXPECT_EQ(c.lines, lines);
  }
}

TEST_F(ActionListsTest, LongNamesAndTextsAreCutTo255Characters) {
  const std::string longName(300, 'N');
  const std::string cut(255, 'N');
  ActionNameList list;
  list.Add(longName.c_str(), 24001);
  EXPECT_EQ(cut, list.Entry(0).names);
  // Lookups work on the stored, cut name. The uncut one is compared in full and so is not found.
  EXPECT_EQ(0, list.IndexOf(cut.c_str()));
  EXPECT_EQ(-1, list.IndexOf(longName.c_str()));
  EXPECT_EQ(cut + "\t24001\t0\t" + cut + "\r\n", Written(list));

  const std::string line = longName + " 5 7 " + std::string(300, 't') + "\n";
  ActionNameList parsed;
  // The name is cut when stored, not when the line is scanned, so the number after all 300
  // characters is still read as 5.
  EXPECT_EQ(1, parsed.Parse("m", line.data(), int32_t(line.size())));
  EXPECT_EQ(cut, parsed.Entry(0).names);
  EXPECT_EQ(5, parsed.Entry(0).MWCID);
  EXPECT_EQ(std::string(255, 't'), parsed.Entry(0).text);

  // A required action line is read up to 1023 characters, its names text up to 255.
  Member("ACTION.REQ", std::string(1100, 'R') + "\nSIT\n");
  ReadRequiredActions("ACTION.REQ");
  // The line of 1100 characters is 77 longer than what is read of it. The count of 2 shows that
  // this rest does not turn into an entry of its own.
  ASSERT_EQ(2, RequiredActions.Count());
  EXPECT_EQ(std::string(255, 'R'), RequiredActions.Entry(0).names);
  EXPECT_EQ("SIT", RequiredActions.Entry(1).names);
}

TEST_F(ActionListsTest, LoadActionListReadsCachesAndChecksCounts) {
  Member("210/ACTION.EXT", "WALK 24001 0 walk\r\nSIT 100 2 sit down\r\nRUN 7 8 run\r\n");
  ActionNameList* list = LoadActionList("210\\ACTION.EXT");
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(3, list->Count());
  EXPECT_EQ("sit down", list->Entry(1).text);
  // The same pointer comes back, so the second call is answered from the cache, and list names
  // match whatever their case or the direction of their slashes.
  EXPECT_EQ(list, LoadActionList("210/action.ext"));
  EXPECT_EQ(100, LookupActionNumber("210\\ACTION.EXT", "SIT"));
  // Unlike the list name, the action name is compared with its case.
  EXPECT_EQ(-1, LookupActionNumber("210\\ACTION.EXT", "sit"));
  // A list that is not there gives null and does not end the run, and a lookup in it gives -1,
  // just as for an unknown action.
  EXPECT_EQ(nullptr, LoadActionList("220\\ACTION.EXT"));
  EXPECT_EQ(-1, LookupActionNumber("220\\ACTION.EXT", "SIT"));
}

TEST_F(ActionListsTest, CacheHoldsFourLists) {
  // All five members exist, so L4 can fail only because the cache is full.
  for (int i = 0; i < 5; ++i) Member("L" + std::to_string(i), "A 1 0 a\n");
  for (int i = 0; i < 4; ++i) ASSERT_NE(nullptr, LoadActionList(("L" + std::to_string(i)).c_str()));
  testing::internal::CaptureStdout();
  EXPECT_EQ(nullptr, LoadActionList("L4"));
  EXPECT_EQ("Action name list cache overflow.\n", testing::internal::GetCapturedStdout());
  // A full cache still serves the lists it holds, found here under a different case.
  EXPECT_NE(nullptr, LoadActionList("l0"));
}

TEST_F(ActionListsTest, BadReferenceListsEndTheRun) {
  std::string tooMany;
  // The loop runs from 0 to 4096, which makes 4097 lines, one above the limit.
  for (int i = 0; i <= 4096; ++i) tooMany += "A" + std::to_string(i) + " 1 0 x\n";
  const struct {
    const char* label;
    std::string contents;
    const char* message;
  } kCases[] = {
      {"no last line end", "WALK 1 0 a\r\nSIT 2 0 b\r\nRUN 3 0 c",
       "^ERROR!  Incorrect action count in '210\\\\ACTION.EXT'.  Halted.\n\n$"},
      {"one-character line", "WALK 1 0 a\nX\nRUN 3 0 c\n",
       "^ERROR!  Incorrect action count in '210\\\\ACTION.EXT'.  Halted.\n\n$"},
      {"too many lines", tooMany,
       "^ERROR!  Invalid number of actions in '210\\\\ACTION.EXT'.\nERROR!  Invalid number of "
       "actions in '210\\\\ACTION.EXT'.  Halted.\n\n$"},
  };
  // The messages are regular expressions anchored at both ends, so extra output fails a case as
  // well.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    Member("210/ACTION.EXT", c.contents);
    ResetActionLists();  // each case is a run of its own
    EXPECT_TRUE(testing_support::EndsFatallyWith(
        [&] {
          LoadActionList("210\\ACTION.EXT");
        },
        c.message));
  }
}

TEST_F(ActionListsTest, ReadRequiredActions) {
  BuiltinActions = new ActionNameList;
  BuiltinActions->Add("RUN", 12);
  BuiltinActions->Add("SIT", 13);
  // A zero byte ends what its line holds.
  const char kReq[] =
      "WALK  RUN   # legs\r\n\r\n   # only a comment\r\nSIT #\r\nSIT\r\n\tBARK\tHOWL\n"
      "\0hidden\nSIT\0 hidden\n";
  // The explicit size keeps the zero bytes inside the text, where a plain C string would end at
  // the first. The 1 taken off is the literal's own terminator.
  Member("ACTION.REQ", std::string(kReq, sizeof kReq - 1));
  ReadRequiredActions("ACTION.REQ");
  // Of the eight lines, the empty one, the comment and the one starting with a zero byte hold no
  // names, and SIT counts once however often it is repeated. WALK with RUN, SIT, and BARK with
  // HOWL remain.
  ASSERT_EQ(3, RequiredActions.Count());
  // A line with several names keeps its text up to the '#', blanks included, while the lone SIT is
  // held without the blank before its '#'.
  EXPECT_EQ("WALK  RUN   ", RequiredActions.Entry(0).names);
  // RUN is built in with number 12, yet the entry gets -1: the number is not taken from a later
  // name of the line.
  EXPECT_EQ(-1, RequiredActions.Entry(0).MWCID);
  EXPECT_EQ(0, RequiredActions.IndexOf("RUN"));
  EXPECT_EQ("SIT", RequiredActions.Entry(1).names);
  EXPECT_EQ(13, RequiredActions.Entry(1).MWCID);
  EXPECT_EQ("BARK\tHOWL", RequiredActions.Entry(2).names);
  EXPECT_EQ(2, RequiredActions.IndexOf("HOWL"));
  EXPECT_EQ(-1, RequiredActions.IndexOf("hidden"));
}

TEST_F(ActionListsTest, RequiredActionsFailures) {
  std::string tooMany;
  // All 4097 lines hold the same name, so the limit applies to lines and not to distinct names.
  for (int i = 0; i <= 4096; ++i) tooMany += "A\n";
  const struct {
    const char* label;
    const char* contents;  // null: no member
    std::string extra;
    const char* message;
  } kCases[] = {
      {"missing", nullptr, "", "^ERROR!  File 'ACTION.REQ' not found in '.*KORBAS\\\\'.\n$"},
      {"empty", "", "", "^ERROR!  Invalid number of required actions.  Halted.\n\n$"},
      {"blank lines only", "\r\n\n", "", "^ERROR!  Invalid number of required actions.  Halted.\n\n$"},
      {"too many", "", tooMany, "^ERROR!  Invalid number of required actions.  Halted.\n\n$"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    // The folder is shared by all cases and a member once written stays, so the case without a
    // member has to come first.
    if (c.contents != nullptr) Member("ACTION.REQ", c.contents + c.extra);
    EXPECT_TRUE(testing_support::EndsFatallyWith(
        [&] {
          ReadRequiredActions("ACTION.REQ");
        },
        c.message));
  }
}
