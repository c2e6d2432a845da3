// The directory loader: which files load and in which order, numbering from 24001,
// replacement of user and built-in actions, albums, the options that narrow the
// choice, the running counter, and -CONVERT requests.
#include "catalogue/action_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/oda_archive.h"
#include "catalogue/album.h"
#include "catalogue/action_lists.h"
#include "index/mwc_file.h"
#include "support/build_options.h"
#include "tests/support/album_builder.h"
#include "tests/support/test_helpers.h"

using testing_support::EndsFatally;
using testing_support::MakeHostDir;
using testing_support::OalbImage;
using testing_support::OlibImage;
using testing_support::TempDir;
using testing_support::WriteHostFile;

namespace {

// Each test starts with empty lists, indexes and archives, platform 210 and an empty folder "d".
// The platform is set after ResetBuildOptions, which would otherwise undo it. The list of built-in
// actions and the action index are created here because the loader works on these globals.
class ActionDirectoryTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetBuildOptions();
    ResetActionLists();
    ResetIndexes();
    ResetArchives();
    BuildOptions.platformName = "210";
    BuildOptions.platformNumber = 210;
    BuiltinActions = new ActionNameList;
    ActionIndex = new MwcFile;
    MakeHostDir(dir.File("d"));
  }
  void TearDown() override {
    ResetActionLists();
    ResetIndexes();
    ResetArchives();
    ResetBuildOptions();
  }
  // A script naming the action and playing one sound file of its own.
  void Script(const std::string& file, const std::string& action) {
    WriteHostFile(dir.File("d/" + file), "ACTION " + action + "\r\nSOUND " + action + ".wav\r\n");
    // The sound's bytes contain the action name, so two actions never share the same sound content
    // and each adds a record of its own to the audio archive.
    WriteHostFile(dir.File("d/" + action + ".wav"), "RIFF" + action);
  }
  std::string Dir() const { return dir.Backslashed() + "\\d"; }
  // Loads the folder; returns the output.
  std::string Load(const char* source = "210") {
    std::string output;
    // The loader takes the folder by reference and appends the missing backslash, which is checked
    // below, so it is given a local copy.
    std::string folder = Dir();
    EXPECT_FALSE(EndsFatally([&] { LoadActionDirectory(folder, "210", source); }, &output))
        << output;
    EXPECT_EQ(Dir() + "\\", folder);
    return output;
  }
  // Lists the user actions in list order as "name=number", so one comparison covers order, names
  // and numbering.
  std::vector<std::string> UserNames() const {
    std::vector<std::string> names;
    for (int32_t i = 0; i < UserActions.Count(); ++i)
      names.push_back(UserActions.Entry(i).names + "=" + std::to_string(UserActions.Entry(i).MWCID));
    return names;
  }
  TempDir dir;
};

TEST_F(ActionDirectoryTest, LoadOrderIgnoresCaseAndNumbersFrom24001) {
  // The scripts are created out of order and with mixed case in name and extension, so neither
  // creation order nor a case-sensitive match on ".uac" would give the expected list.
  Script("b.uac", "Bee");
  Script("A.UAC", "Ant");
  Script("c.uac", "Cat");
  std::string output = Load();
  EXPECT_EQ("\nLoading all user actions from \"" + Dir() + "\" directory...\n    3 user actions loaded.\n",
            output);
  EXPECT_EQ((std::vector<std::string>{"Ant=24001", "Bee=24002", "Cat=24003"}), UserNames());
  EXPECT_EQ(3, userActionCount);
  // The next number is one past the last one given out: 24001 + 3 = 24004.
  EXPECT_EQ(24004, nextUserNumber);
  EXPECT_EQ(3, AudioArchive.count());
  ASSERT_NE(nullptr, ActionIndex->GetChunk(24002));
  // Each script plays one sound, so its chunk holds one entry.
  EXPECT_EQ(1, ActionIndex->GetChunk(24002)->entryCount());
}

TEST_F(ActionDirectoryTest, ReplacementOfUserAndBuiltinActions) {
  BuiltinActions->Add("SIT", 501);
  BuiltinActions->Add("LIE", 502);
  UserActions.Add("Wave", 24001);
  // The list entry above was added by hand with its own number, so the running number has to be
  // moved past it. Left at 24001, it would be given out a second time.
  nextUserNumber = 24002;
  Script("one.uac", "Wave");
  Script("two.uac", "SIT");
  BuildOptions.verbose = true;
  std::string output = Load();
  const std::string place = "\"" + Dir() + "\"";
  EXPECT_EQ("\nLoading all user actions from " + place + " directory...\n"
            "Replacing \"Wave\" with action from " + place + "...\n"
            "Loaded \"SIT\" from " + place + "...\n"
            "Replacing builtin action \"SIT\" with user action...\n"
            "    2 user actions loaded.\n",
            output);
  // A replaced user action keeps its number, 24001. An action that replaces a built-in one does
  // not take over the built-in number 501 but gets the next user number, 24002, and the built-in
  // entry leaves its list.
  EXPECT_EQ((std::vector<std::string>{"Wave=24001", "SIT=24002"}), UserNames());
  ASSERT_EQ(1, BuiltinActions->Count());
  EXPECT_EQ("LIE", BuiltinActions->Entry(0).names);
  // The replaced action's chunk is the new one: one sound, under the old number.
  ASSERT_NE(nullptr, ActionIndex->GetChunk(24001));
  EXPECT_EQ(1, ActionIndex->GetChunk(24001)->entryCount());
}

TEST_F(ActionDirectoryTest, AlbumsAndOptionsChooseTheFiles) {
  // P exists only as an .act file, S only as a script and Q as both, so the loaded names show
  // which files were chosen. An album narrows the .act files only: with an empty one P drops out,
  // while Q and S still come from their scripts. With -UACONLY the album has no effect and the
  // heading says "all".
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> albums;
    bool loadAll, actOnly, uacOnly;
    const char* kind;
    std::vector<std::string> loaded;
  } kCases[] = {
      {"no album", {}, false, false, false, "all", {"P", "Q", "S"}},
      {"album names one .ACT", {{"a.alb", OalbImage({"q.uac"})}}, false, false, false, "album",
       {"Q", "S"}},
      {"empty album", {{"a.alb", OalbImage({})}}, false, false, false, "album", {"Q", "S"}},
      {"OLIB album", {{"a.alb", OlibImage({"P.act", "q.uac"})}}, false, false, false, "album",
       {"P", "Q", "S"}},
      {"unknown album ignored", {{"a.alb", OalbImage({"q.uac"}, -1, 2)}}, false, false, false,
       "all", {"P", "Q", "S"}},
      {"-ALL ignores albums", {{"a.alb", OalbImage({})}}, true, false, false, "all",
       {"P", "Q", "S"}},
      {"-UACONLY", {{"a.alb", OalbImage({"P.act"})}}, false, false, true, "all", {"Q", "S"}},
      {"-ACTONLY", {}, false, true, false, "all", {"P", "Q"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // The framework runs SetUp and TearDown once per test, not once per case, so they are called
    // by hand to keep one case's actions and options out of the next.
    TearDown();
    SetUp();
    // A new folder for each case, because albums written for an earlier case would still be found
    // in a shared one.
    TempDir fresh;
    // This path already ends in a backslash, whereas Load() passes one without; the loader accepts
    // both.
    std::string folder = fresh.Backslashed() + "\\";
    // Scripts under .ACT names are loaded as action files too.
    for (const char* action : {"P", "Q"}) {
      WriteHostFile(fresh.File(std::string(action) + ".act"),
                    std::string("ACTION ") + action + "\r\nSOUND s.wav\r\n");
    }
    WriteHostFile(fresh.File("q.uac"), "ACTION Q\r\nSOUND s.wav\r\n");
    WriteHostFile(fresh.File("S.UAC"), "ACTION S\r\nSOUND s.wav\r\n");
    WriteHostFile(fresh.File("s.wav"), "RIFFs");
    for (const auto& [name, image] : c.albums) WriteHostFile(fresh.File(name), image);
    BuildOptions.loadAll = c.loadAll;
    BuildOptions.actOnly = c.actOnly;
    BuildOptions.uacOnly = c.uacOnly;
    std::string output;
    ASSERT_FALSE(EndsFatally([&] { LoadActionDirectory(folder, "210", "210"); }, &output)) << output;
    EXPECT_NE(std::string::npos, output.find(std::string("Loading ") + c.kind + " user actions from"))
        << output;
    std::vector<std::string> names;
    for (int32_t i = 0; i < UserActions.Count(); ++i) names.push_back(UserActions.Entry(i).names);
    // q.uac is listed by the album and found as a script: Q loads twice, under one name.
    EXPECT_EQ(c.loaded, names);
  }
}

TEST_F(ActionDirectoryTest, RunningCounterAndSummary) {
  // The file names run from a0 to d9 in steps of ten, so they sort in the order they were made: i
  // = 23 gives "c3.uac" with action "A23".
  for (int i = 0; i < 40; ++i) Script(std::string(1, char('a' + i / 10)) + std::to_string(i % 10) + ".uac",
                                      "A" + std::to_string(i));
  std::string output = Load();
  // The counter shows up at 15 and at 31, sixteen actions apart. It is five characters wide and
  // followed by five backspaces, so the next number, and finally the total of the summary,
  // overwrites it on the screen.
  EXPECT_EQ("\nLoading all user actions from \"" + Dir() + "\" directory...\n" +
                "   15\b\b\b\b\b   31\b\b\b\b\b   40 user actions loaded.\n",
            output);
  EXPECT_EQ(40, userActionCount);
}

TEST_F(ActionDirectoryTest, EmptyFolderAndMissingAlbumFile) {
  // An empty folder is not an error: the run goes on and only the summary line differs.
  std::string output = Load();
  EXPECT_EQ("\nLoading all user actions from \"" + Dir() + "\" directory...\n  No user actions found.\n",
            output);
  std::string folder = Dir();
  // A file that an album names has to exist. If it does not, the run ends instead of skipping it.
  WriteHostFile(dir.File("d/x.alb"), OalbImage({"gone.act"}));
  EXPECT_TRUE(EndsFatally([&] { LoadActionDirectory(folder, "210", "210"); }, &output));
  EXPECT_NE(std::string::npos, output.find("Action file 'gone.act' not found.")) << output;
}

TEST_F(ActionDirectoryTest, MoreAlbumsThanTheTableHolds) {
  // This makes 258 albums, two more than the table's 256. The surplus leads to a warning and not
  // to a halt, and the script beside them is still loaded.
  for (int i = 0; i < kMaxAlbumsPerDirectory + 2; ++i)
    WriteHostFile(dir.File("d/" + std::to_string(1000 + i) + ".alb"), OalbImage({}));
  Script("s.uac", "S");
  std::string output = Load();
  EXPECT_NE(std::string::npos,
            output.find("WARNING!  Only the first 256 album files in \"" + Dir() + "\" are used.\n\n"))
      << output;
  EXPECT_EQ(std::vector<std::string>{"S=24001"}, UserNames());
}

TEST_F(ActionDirectoryTest, ConvertRequestsLoadEachFolderOnce) {
  // Two folders whose files share names: each request must load its own.
  MakeHostDir(dir.File("c1"));
  MakeHostDir(dir.File("c2"));
  WriteHostFile(dir.File("c1/a.uac"), "ACTION One\r\nSOUND s.wav\r\n");
  WriteHostFile(dir.File("c1/b.uac"), "ACTION Two\r\nSOUND s.wav\r\n");
  WriteHostFile(dir.File("c2/a.uac"), "ACTION Three\r\nSOUND s.wav\r\n");
  WriteHostFile(dir.File("c1/s.wav"), "RIFF1");
  WriteHostFile(dir.File("c2/s.wav"), "RIFF2");
  // The first request names a platform other than the current 210, so its actions are converted
  // and the output says so. The second names 210 itself and is a plain load. Both end up in one
  // list, and numbering continues across the folders.
  BuildOptions.convertRequests.push_back({"220", dir.Backslashed() + "\\c1\\"});
  BuildOptions.convertRequests.push_back({"210", dir.Backslashed() + "\\c2\\"});
  std::string output;
  ASSERT_FALSE(EndsFatally([] { ProcessConvertRequests(); }, &output)) << output;
  EXPECT_EQ("\nConverting all user actions from \"" + dir.Backslashed() + "\\c1\" directory...\n" +
                "    2 user actions converted.\n" +
                "\nLoading all user actions from \"" + dir.Backslashed() + "\\c2\" directory...\n" +
                "    1 user actions loaded.\n",
            output);
  EXPECT_EQ((std::vector<std::string>{"One=24001", "Two=24002", "Three=24003"}), UserNames());
  // Handled requests are taken off the list, so processing it again would not load the folders a
  // second time.
  EXPECT_TRUE(BuildOptions.convertRequests.empty());
}

}  // namespace
