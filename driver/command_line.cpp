// Command-line options, `#default` files, banner and usage text.
#include "driver/command_line.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "support/build_options.h"
#include "support/messages.h"
#include "support/platform.h"

namespace {

// LookupOption turns a word into one of these codes through kOptionTable, and ParseOptions
// switches on the result. A code without a case there lands in the default branch, where the word
// is taken for a platform or a folder.
enum OptionCode {
  kOptAll = 0,
  kOptCsv = 1,
  kOptForce = 2,
  kOptOutDir = 3,
  kOptTestCode = 4,
  kOptRefDir = 5,
  kOptVerbose = 6,
  kOptActOnly = 7,
  kOptUacOnly = 8,
  kOptNoBackup = 9,
  kOptNoOptimize = 10,
  kOptConvert = 11,
};

// Shown in error messages only; it has to name the same models that IsPlatformName accepts.
constexpr const char* kPlatformChoices = "210, 220, or 310";
constexpr int kDefaultLineCapacity = 1024;  // 1023 characters per read
// Words of a #default line beyond this many are dropped without a message.
constexpr size_t kMaxDefaultTokens = 255;
// The code the read-error line gives for a file the system could not read.
constexpr int kReadFailed = 32;

// The longest name the build puts into its output folder: "ERS-210.CSV.bak".
constexpr size_t kLongestOutputName = 15;

// A folder that does not fit within `limit` characters is refused: cut, it would
// name another folder.
std::string ResolvedDirectory(const char* baseDir, const char* path, size_t limit) {
  std::string base = baseDir;
  std::string resolved = ResolvePath(base, path);
  // A path of exactly `limit` characters still passes. The callers subtract from the limit
  // whatever is appended later.
  if (resolved.size() > limit) FatalPathTooLong(resolved, limit);
  return resolved;
}

}  // namespace

// Several spellings share one code, so a new alias needs only a row here. LookupOption is handed
// no count; the row with the empty text and -1 closes the table and has to stay last.
const OptionEntry kOptionTable[] = {
    {"-ALL", kOptAll},          {"-A", kOptAll},
    {"-CSV", kOptCsv},          {"-C", kOptCsv},
    {"-FORCE", kOptForce},      {"-F", kOptForce},
    {"-OUTDIR", kOptOutDir},    {"-OUT", kOptOutDir},        {"-O", kOptOutDir},
    {"-REFDIR", kOptRefDir},    {"-REF", kOptRefDir},        {"-R", kOptRefDir},
    {"-RCODE", kOptTestCode},   {"-TESTCODE", kOptTestCode}, {"-T", kOptTestCode},
    {"-VERBOSE", kOptVerbose},  {"-V", kOptVerbose},
    {"-ACTONLY", kOptActOnly},  {"-AO", kOptActOnly},
    {"-UACONLY", kOptUacOnly},  {"-UO", kOptUacOnly},
    {"-NOBACKUP", kOptNoBackup}, {"-NB", kOptNoBackup},
    {"-NOOPT", kOptNoOptimize}, {"-NO", kOptNoOptimize},
    {"-CONVERT", kOptConvert},  {"-CV", kOptConvert},
    {"", -1},
};

// Accepted text goes unchanged into BuildOptions, where it becomes part of output names such as
// ERS-210.MWC and is turned into a number by RunStartup.
bool IsPlatformName(const char* text) {
  return SameText(text, "210") || SameText(text, "220") || SameText(text, "310");
}

// Tries three sources in turn: the path the program was started with, the path the platform
// reports, then the current directory. A start path counts only if it holds a folder:
// "C:\tools\vortanex.exe" gives "C:\tools\", while a bare "vortanex" gives nothing and moves on to
// the next source.
void FindProgramDirectory(const char* programPath) {
  auto directoryOf = [](std::string text) {
    // `i` stays one past the character looked at, so the unsigned count ends cleanly at 0 and
    // substr(0, i) keeps the separator.
    for (size_t i = text.size(); i > 0; --i) {
      char c = text[i - 1];
      if (c == '\\' || c == '/') return text.substr(0, i);
      // "C:vortanex" names a drive but no folder, so it counts as having none.
      if (c == ':') return std::string();
    }
    return std::string();
  };
  std::string dir = directoryOf(programPath ? programPath : "");
  if (dir.empty()) dir = directoryOf(platform::ProgramPath());
  if (dir.empty()) dir = platform::CurrentDirectory();
  // A folder past the path limit is not looked in: cut, it would be another one.
  const bool ended = !dir.empty() && (dir.back() == '\\' || dir.back() == '/');
  // The length is judged with the separator that is still to be added.
  if (dir.size() + (ended ? 0 : 1) > size_t(kMaxTextLength)) {
    ProgramDirectory.clear();
    return;
  }
  EnsureTrailingBackslash(dir);
  ProgramDirectory = dir;
}

void ShowBanner(const char* command, const char* title, const char* version) {
  ShowMessage("\n%s - %s - Version %s\n", command, title, version);
  ShowMessage("Copyright (C) 2026 Farrowdale Software.\n");
  ShowMessage("Builds action files for the ERS-210, ERS-220 and ERS-310 models.\n");
  ShowMessage("\n");
}

void ShowUsage() {
  static const char* const kUsage[] = {
      "Compiles all actions from one or more specified action directories,\n",
      "then creates AIBO ODA, MWC, ACTION.CFG, & ACTION.EXT performance files.\n",
      "Must specify target AIBO platform and one or more directories containing\n",
      "action files (*.ACT or *.UAC)\n",
      "\nOptions:\n",
      "  [-ALL] or [-A]\n",
      "     Load all AIBO performance (action) files.  Default is to only load\n",
      "     actions listed in Master Studio Action Composer album (.ALB) files.\n",
      "     If no album file's are found, all action files are loaded anyway.\n\n",
      "  [-CSV] or [-C]\n",
      "     In addition to AIBO MWC, generate comma-seperated-value list of\n",
      "     action chunks (text format version of MWC).\n\n",
      "  [-FORCE] or [-F]\n",
      "     Force ALL actions into ODA's.  Do not leverage any builtin actions.\n\n",
      "  [-OUTDIR dirname] or [-O dirname]\n",
      "     Location to place output files.  Default is current directory.\n\n",
      "  [-REFDIR dirname] or [-R dirname]\n",
      "     Location where KORBAS can be found (by default looks in current\n",
      "     directory, then install directory).\n\n",
      "  [-TESTCODE] or [-T]\n",
      "     Generate R-CODE.R to test all actions placed in ODA's.\n\n",
      "  [-VERBOSE] or [-V]\n",
      "     Display all actions loaded.\n\n",
      "Example:\n",
      "  VORTANEX 210 -A Wagmoor\\Actions\\210\n\n",
  };
  ShowMessage("Usage:\n");
  ShowMessage("  VORTANEX <%s> [options] [actiondir1] [actiondir2 ...]\n\n", "210/220/310");
  for (const char* line : kUsage) ShowMessage("%s", line);
}

// Serves both the command line and each #default line, adding to what BuildOptions already holds.
// Slot 0 is skipped. Words that are no option are positional: the first one settles the platform,
// later ones are action folders. Relative folders are resolved against `baseDir`, and errors end
// the run with `messagePrefix` in front.
void ParseOptions(int argc, const char* const* argv, const char* messagePrefix,
                  const char* baseDir) {
  RunOptions& options = BuildOptions;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    int32_t code = LookupOption(argument, kOptionTable);
    switch (code) {
      case kOptAll: options.loadAll = true; continue;
      case kOptCsv: options.writeCsv = true; continue;
      // With this cleared, LoadReferenceData starts from an empty built-in list.
      case kOptForce: options.useBuiltins = false; continue;
      case kOptTestCode: options.writeTestCode = true; continue;
      case kOptVerbose: options.verbose = true; continue;
      case kOptNoBackup: options.noBackup = true; continue;
      case kOptNoOptimize: options.noOptimize = true; continue;
      case kOptActOnly:
      case kOptUacOnly:
        (code == kOptActOnly ? options.actOnly : options.uacOnly) = true;
        // The flags outlive the call, so the clash is also caught when one option is on the
        // command line and the other in a #default file.
        if (options.actOnly && options.uacOnly)
          ExitWithMessage("%s: Cannot use both ACTONLY & UACONLY.\n", messagePrefix);
        continue;
      case kOptOutDir:
      case kOptRefDir: {
        const char* name = code == kOptOutDir ? "OUTDIR" : "REFDIR";
        if (i + 1 >= argc)
          ExitWithMessage("%s: Expecting %s directory parameter.\n", messagePrefix, name);
        // A later -OUTDIR or -REFDIR replaces an earlier one.
        std::string& target = code == kOptOutDir ? options.outDir : options.refDir;
        // The output folder leaves room for its backslash and the names written in it.
        target = ResolvedDirectory(baseDir, argv[++i],
                                   code == kOptOutDir ? kMaxTextLength - 1 - kLongestOutputName : kMaxTextLength - 1);
        EnsureTrailingBackslash(target);
        continue;
      }
      case kOptConvert: {
        const char* model = i + 1 < argc ? argv[i + 1] : "";
        // The model is tested before the folder, so a wrong model is the error reported even if
        // the folder is missing too.
        if (!IsPlatformName(model))
          ExitWithMessage("%s: Unknown %s platform \"%s\".  Expected %s.\n\n", messagePrefix,
                          "CONVERT", model, kPlatformChoices);
        if (i + 2 >= argc)
          ExitWithMessage("%s: Expecting %s directory parameter.\n", messagePrefix, "CONVERT");
        // Requests beyond the maximum are dropped without a message, but their two words are still
        // skipped below.
        if (options.convertRequests.size() < size_t(kMaxConvertRequests)) {
          ConvertRequest request;
          request.sourcePlatform = model;
          // One character stays free for the final backslash.
          request.dir = ResolvedDirectory(baseDir, argv[i + 2], kMaxDirectoryLength - 1);
          EnsureTrailingBackslash(request.dir);
          options.convertRequests.push_back(request);
        }
        // Steps over model and folder; the loop adds the last step. With -CONVERT at 3, the words
        // are 4 and 5 and reading goes on at 6.
        i += 2;
        continue;
      }
      default:
        break;
    }

    // Options may come before the platform, as in "-A 210 dir". Once it is set, even "220" is
    // taken as a folder name.
    if (options.platformName.empty()) {
      if (!IsPlatformName(argument))
        ExitWithMessage("%s: Unknown %s platform \"%s\".  Expected %s.\n\n", messagePrefix, "AIBO",
                        argument, kPlatformChoices);
      options.platformName = argument;
      continue;
    }
    if (options.actionDirs.size() >= size_t(kMaxActionDirs)) continue;
    if (argument[0] == '-')
      ExitWithMessage("%s: Unknown option \"%s\".\n\n", messagePrefix, argument);
    // One character stays free for the backslash added when the directory is processed.
    options.actionDirs.push_back(ResolvedDirectory(baseDir, argument, kMaxDirectoryLength - 1));
  }
}

// Spaces part the words except between quotes, and quotes may open in mid-word: `-CV 210 "My
// Acts"\old` gives `-CV`, `210` and `My Acts\old`. An unclosed quote runs to the end of the line.
std::vector<std::string> SplitDefaultLine(const char* line) {
  std::vector<std::string> tokens;
  const char* p = line;
  while (*p && tokens.size() < kMaxDefaultTokens) {
    while (*p == ' ') ++p;
    if (*p == '\0') break;
    std::string token;
    bool quoted = false;
    for (; *p && (quoted || *p != ' '); ++p) {
      if (*p == '"') {
        quoted = !quoted;
        continue;  // a quote cannot be part of a file name
      }
      // Surplus characters are skipped rather than left over, so they don't start another word.
      if (token.size() < size_t(kMaxTextLength)) token += *p;
    }
    tokens.push_back(token);
  }
  return tokens;
}

// Treats each line of the folder's #default file as a small command line, so an option and its
// parameters must share a line. Relative folders there start from `dir`, not from the current
// directory. The caller's string gains its final backslash.
void ReadDefaultFile(std::string& dir) {
  EnsureTrailingBackslash(dir);
  // A copy: parsing may add directories and move the stored entry.
  const std::string directory = dir;
  std::unique_ptr<platform::File> file =
      platform::File::OpenRead(directory + "#default");
  // A folder without a #default file is normal.
  if (!file) return;

  ShowMessage("Reading #default file in ");
  if (SameText(directory.c_str(), ".\\"))
    ShowMessage("current");
  else
    ShowMessage("\"%s\"", StripTrailingBackslash(directory.c_str()));
  ShowMessage(" directory...\n");

  char line[kDefaultLineCapacity];
  int lineNumber = 0;
  while (file->ReadLine(line, sizeof line)) {
    ++lineNumber;
    // Line ends and other trailing control characters must go, since SplitDefaultLine parts words
    // at spaces only. The unsigned cast keeps characters above 127 from counting as negative and
    // being cut.
    size_t length = strlen(line);
    while (length > 0 && static_cast<unsigned char>(line[length - 1]) <= 32) line[--length] = '\0';

    std::vector<std::string> tokens = SplitDefaultLine(line);
    if (tokens.empty()) continue;
    // The empty first entry stands where a program name would, as ParseOptions starts at 1. The
    // pointers reach into `tokens`, which must stay unchanged until the call returns.
    std::vector<const char*> args{""};
    for (const std::string& token : tokens) args.push_back(token.c_str());
    // An error on the third line begins "ERROR in #default,3:"; blank lines are counted too.
    std::string prefix = FormatText("ERROR in #default,%d", lineNumber);
    ParseOptions(int(args.size()), args.data(), prefix.c_str(), directory.c_str());
  }
  // Lines lost to a read error would drop options (-OUTDIR among them) unnoticed.
  if (file->ReadFailed()) FatalReadError(kReadFailed, (directory + "#default").c_str());
}

// Returns only with a valid platform set. The #default files are read later, by RunBuild, so the
// platform has to be on the command line itself.
void RunStartup(int argc, const char* const* argv) {
  FindProgramDirectory(argc > 0 ? argv[0] : "");
  ShowBanner("VORTANEX", kProgramTitle, kProgramVersion);
  if (argc < 2) {
    ShowUsage();
    ExitFailure();
  }
  // Has to come before ParseOptions, which builds on the values it finds.
  ResetBuildOptions();
  ParseOptions(argc, argv, "ERROR", ".\\");
  // Reached with arguments but no platform, as in "VORTANEX -V".
  if (BuildOptions.platformName.empty())
    ExitWithMessage("ERROR: You must specify an AIBO platform (%s).\n\n", kPlatformChoices);
  BuildOptions.platformNumber = std::atoi(BuildOptions.platformName.c_str());
  // Only a warning: RunBuild still handles convert requests and required actions.
  if (BuildOptions.actionDirs.empty())
    ShowMessage("WARNING! No user action directory specified.\n\n");
}
