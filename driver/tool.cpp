// Command dispatch and help of the inspection tool.
#include "driver/tool.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "driver/command_line.h"
#include "driver/tool_archive.h"
#include "driver/tool_index.h"
#include "driver/tool_edit.h"
#include "extract/extract_build.h"
#include "support/file_io.h"
#include "support/messages.h"
#include "support/text.h"

namespace {

// Turns the tool's command line into a call of one command's function and returns that function's
// result as the exit code. RunTool looks the first argument up in a command table and passes the
// rest on, shifted so that the command name becomes argv[0]; the help output is printed from the
// same table. The dump command works from a second table, which picks a printer by the file's
// content. The model given to dump travels through a file-level string, because the printers'
// shared signature has no room for it, so it must be set before a printer runs.
int RunHelp(int argc, const char* const* argv);
// RunHelp and RunDump need declaring ahead: the table stores their addresses, while RunHelp itself
// walks the table.
int RunDump(int argc, const char* const* argv);

// Dispatch and help both read these rows, and the help lists them in this order. A new command
// whose options take values also needs those options in TakesValue, or a value such as "-h" would
// be read as a help request.
const ToolCommand kCommands[] = {
    {"help", "[COMMAND | script | joints MODEL | leds MODEL | errors]",
     "lists the commands or shows how to call one; the topics print the script\n"
     "      reference: statements, joint options, LED options, script errors",
     RunHelp},
    {"dump", "[--model MODEL] FILE",
     "shows the content of any file a build reads or writes: archive, index, list,\n"
     "      motion, LED pattern, action record or script (loaded for MODEL, 210\n"
     "      without one; exit code 1 on an error), album, WAV or MIDI sound;\n"
     "      with MOTION.ODA, LED.ODA or AUDIO.ODA beside an index, ENTRY MS is when\n"
     "      each entry ends (its start plus its record's length times its repeat\n"
     "      count) and ACTION MS the latest of the action's (a motion frame is\n"
     "      15.625 ms; a start unit is taken as half a frame, no rule giving one;\n"
     "      - where unknown)",
     RunDump},
    {"cat", "PACKAGE MEMBER | ARCHIVE RECORD",
     "writes one member of a reference package, or one record of an ODA archive,\n"
     "      to standard output",
     RunCat},
    {"list", "PACKAGE [PATTERN]", "lists the members of a reference package", RunList},
    {"convert", "--from MODEL --to MODEL IN OUT",
     "converts a motion or LED file to another model and writes it to OUT; an LED\n"
     "      file gets the LED mapping only (effects from motion need an action)",
     RunConvertFile},
    {"edit", "--model MODEL [--backup] IN OUT [-e STATEMENT]... [-f FILE]...",
     "runs MTN_ statements on a motion file or LED_ statements on an LED file and\n"
     "      writes it to OUT; further motions (MTN_SERVOTYPE) go beside it with -2,\n"
     "      -3, ... before OUT's extension; --backup keeps a replaced file as .bak",
     RunEditCommand},
    {"action", "--model MODEL [--from MODEL] [--refdir DIR] [--strict] FILE...",
     "loads action files (records or scripts) as the build does and lists their\n"
     "      names and elements; exit code 1 where the build would stop, with --strict\n"
     "      also after any error or warning. It also warns, with file and line, of\n"
     "      what the build takes but a script hardly ever means: an LED_SET at or\n"
     "      after its pattern's end (the LED lights for one tick), a '#' inside a\n"
     "      word, words after a statement's arguments, an angle outside its joint's\n"
     "      range, a repeat count below 1, an element file of another kind, a group\n"
     "      motion left with another group's joints, no ACTION line reached. With\n"
     "      --from MODEL the files are read as written for MODEL (a -CONVERT MODEL\n"
     "      folder, FROM MODEL FILE) and converted, with what the conversion drops",
     RunActionCommand},
    {"extract", "[--refdir DIR] BUILD_DIR OUT_DIR", kExtractHelp, RunExtractCommand},
    {"plot", "FILE [-o OUT.svg]",
     "draws a motion, LED or sound file as an SVG picture (default: FILE.svg beside\n"
     "      it; -o - writes to standard output)",
     RunPlotCommand},
    {"report", "[--refdir DIR] [--previews] BUILD_DIR [-o report.html]",
     "writes one HTML page showing a build: totals, every action with its index\n"
     "      entries and records, and its pictures; --previews also writes a preview\n"
     "      page per action into REPORT-previews beside it, linked from its action",
     RunReportCommand},
    {"preview", "FILE [--model MODEL] [--refdir DIR] [-o preview.html] | BUILD_DIR ACTION_NAME ...",
     "writes one HTML page playing an action on a schematic figure of the model:\n"
     "      its pose over time, LEDs and sound; FILE is a script, action record,\n"
     "      motion, LED or sound file; an action made for another model is converted",
     RunPreviewCommand},
    {"lsp", "", "serves action scripts to an editor (Language Server Protocol on standard\n"
     "      input and output): diagnostics, completion, hover, definition, outline",
     RunLspCommand},
};

// Matches the whole argument, case included, so "-H" or "--helpme" is passed on as ordinary input.
bool IsHelpArgument(const char* argument) {
  return strcmp(argument, "--help") == 0 || strcmp(argument, "-h") == 0;
}

// The options that take the next argument as their value.
bool TakesValue(const char* argument) {
  // One list serves every command, so an option added here is skipped together with its value
  // whichever command it follows.
  for (const char* option : {"--from", "--to", "--model", "--refdir", "-e", "-f", "-o"}) {
    if (strcmp(argument, option) == 0) return true;
  }
  return false;
}

// The name must match exactly, case included. The pointer leads into the static table, so it stays
// valid and must not be freed; null means no such command.
const ToolCommand* FindCommand(const char* name) {
  for (const ToolCommand& command : kCommands) {
    if (strcmp(name, command.name) == 0) return &command;
  }
  return nullptr;
}

// The middle %s gives the blank between name and arguments, left out for a command with empty
// usage such as lsp.
void ShowCommandHelp(const ToolCommand& command) {
  printf("Usage: vortanex-tool %s%s%s\n      %s\n", command.name, command.usage[0] ? " " : "",
         command.usage, command.summary);
}

// The first row whose detect accepts the file's bytes dumps it.
const DumpFormat kDumpFormats[] = {
    {"ODA archive", IsOdaImage, DumpOdaArchive},
    {"LED pattern", IsLedFileData, DumpLedFile},
    {"OMTN motion", [](const uint8_t* data, int32_t size) { return IsOmtnData(data, size_t(size)); },
     [](const char* path, const uint8_t* data, int32_t size) {
       return DumpOmtnFile(path, data, size_t(size));
     }},
    {"MWC index", IsMwcImage, DumpMwcIndex},
    {"MWC text index", IsMwcTextImage, DumpMwcText},
    {"action record", IsActionRecordData, DumpActionFile},
    {"album", IsAlbumData, DumpAlbumFile},
    {"WAV sound", IsWaveData, DumpWaveFile},
    // Then the text kinds, loosest test last.
    {"action list", IsActionListImage, DumpActionList},
    {"action script", IsScriptData, DumpActionFile},
    {"required action list", IsRequiredListData, DumpRequiredList},
};

// Set by RunDump and read through ToolDumpModel by DumpActionFile, which also checks that it names
// a model. The other printers in this document do not look at it.
std::string dumpModel;

int RunDump(int argc, const char* const* argv) {
  // The tool can run more than once in one process, so a model left from an earlier dump must not
  // reach this one.
  dumpModel.clear();
  // The option counts only in front of the file. For "dump --model 220 FILE" argc is 4; after the
  // shift by two it is 2 and argv[1] is FILE, the same layout as without the option.
  if (argc == 4 && std::strcmp(argv[1], "--model") == 0) {
    dumpModel = argv[2];
    argv += 2;
    argc -= 2;
  }
  if (argc != 2) return ShowToolError("Usage: vortanex-tool dump [--model MODEL] FILE\n");
  const char* path = argv[1];
  FileBlock file;
  ReadToolInput(path, file);
  // Must come before the table: LED patterns and MIDI sounds both start with "MThd", and telling
  // them apart takes the path, which a row's detect function does not get.
  if (IsMidiSoundFile(path, file.data, file.size)) return DumpMidiFile(path, file.data, file.size);
  for (const DumpFormat& format : kDumpFormats) {
    // The path goes along with the bytes because some printers need it: DumpActionFile ignores the
    // bytes and loads the file again by its path, to find the element files beside it.
    if (format.detect(file.data, file.size)) return format.dump(path, file.data, file.size);
  }
  // The list of kinds comes from the table, so a new row appears in the message without further
  // change.
  std::string kinds;
  for (const DumpFormat& format : kDumpFormats) kinds += std::string(kinds.empty() ? "" : ", ") + format.name;
  FatalError("File '%s' is of no kind this tool can dump (%s).", path, kinds.c_str());
}

// Topics are tried before commands, so a topic would hide a command of the same name. The topic
// call is shifted by one to make the topic word argv[0]. An unknown word gives exit code 1.
int RunHelp(int argc, const char* const* argv) {
  if (argc >= 2 && IsHelpTopic(argv[1])) return ShowHelpTopic(argc - 1, argv + 1);
  if (argc >= 2) {
    const ToolCommand* command = FindCommand(argv[1]);
    if (command == nullptr) {
      ShowMessage("Unknown command '%s'; 'vortanex-tool help' lists the commands.\n", argv[1]);
      return 1;
    }
    ShowCommandHelp(*command);
    return 0;
  }
  // Reached with argc 0 or 1, where argv is not read; RunTool relies on this when it passes null.
  printf("Usage: vortanex-tool COMMAND [ARGUMENTS]\n\nCommands:\n");
  for (const ToolCommand& command : kCommands)
    printf("  %s%s%s\n      %s\n", command.name, command.usage[0] ? " " : "", command.usage,
           command.summary);
  printf("  --version\n      prints the version\n");
  return 0;
}

}  // namespace

// Hands out a reference to the shared string, so its content changes with the next dump.
const std::string& ToolDumpModel() { return dumpModel; }

void ReadToolInput(const char* path, FileBlock& block) { ReadRequiredFile(path, block); }

// The text goes out in pieces of up to 200 characters: 450 characters make three messages of 200,
// 200 and 50. It is passed as an argument to the format, so a percent sign in it prints as it
// stands.
int ShowToolError(const char* text) {
  // A message holds at most 255 characters; usage texts are longer.
  for (size_t at = 0, length = strlen(text); at < length; at += 200)
    ShowMessage("%.200s", text + at);
  return 1;
}

// "220" and "ers-220" both give "220". The result points to a string literal, not into value, so
// it outlives the argument and callers can turn it into a number directly.
const char* ToolModelName(const char* value) {
  for (const char* model : {"210", "220", "310"}) {
    if (SameText(value, model) || SameText(value, FormatText("ERS-%s", model))) return model;
  }
  return nullptr;
}

int RunTool(int argc, const char* const* argv) {
  // Standard output carries what the user asked for, so a redirect never takes in a
  // message; restored on every way out for the callers that run the tool in-process.
  struct MessagesToStandardError {
    // Switches the stream as the object is built and keeps the former one for the destructor, so
    // nested or repeated runs each put back what they found.
    MessageStream previous = SetMessageStream(MessageStream::kStandardError);
    ~MessagesToStandardError() { SetMessageStream(previous); }
  } messages;
  if (argc < 2) {
    // Without a command the full list is shown, but the exit code is still 1, as for a usage
    // error.
    RunHelp(0, nullptr);
    return 1;
  }
  if (strcmp(argv[1], "--version") == 0) {
    printf("vortanex-tool (%s) %s\n", kProgramTitle, kProgramVersion);
    return 0;
  }
  // "--help dump" acts like "help dump": the shift makes the word after the option argv[1], where
  // RunHelp looks for it.
  if (IsHelpArgument(argv[1])) return RunHelp(argc - 1, argv + 1);
  const ToolCommand* command = FindCommand(argv[1]);
  if (command != nullptr) {
    // "--help" anywhere after the command asks for its help, never for a file of that name.
    for (int i = 2; i < argc; ++i) {
      // In "edit -e -h" the "-h" is the statement and is stepped over. When the option is the last
      // argument, the extra step just ends the loop and the command itself deals with the missing
      // value.
      if (TakesValue(argv[i])) {
        ++i;  // a statement or model that reads "-h" is not a help request
      } else if (IsHelpArgument(argv[i])) {
        ShowCommandHelp(*command);
        return 0;
      }
    }
    return command->run(argc - 1, argv + 1);
  }
  ShowMessage("Unknown command '%s'; 'vortanex-tool help' lists the commands.\n", argv[1]);
  return 1;
}
