// The words around the tables in the script reference: what each statement does,
// what each script error means, the worked examples. Kept together in one place;
// every list of names comes from the program's own tables instead.
#pragma once

#include <cstdint>

// One statement of the keyword table, by its statement code.
struct StatementProse {
  int32_t code;
  const char* arguments;  // after the keyword; empty for none
  const char* text;       // what it does, units and limits
  const char* example;    // one script line
};
// Ends with a row of code -1.
extern const StatementProse kStatementProse[];

// One script error message, as the program prints it (with its %s).
struct ScriptMessageProse {
  const char* message;
  const char* meaning;  // what it means and what to do
};
// Ends with a row of null message.
extern const ScriptMessageProse kScriptMessageProse[];

// A file of a worked example, written into the example's folder.
struct ExampleFile {
  const char* name;  // relative to the folder the commands run in
  const char* text;
};

// What an example's text promises of the files its build writes, one row a
// promise; the tests build the example and check each row from those files.
struct ExamplePromise {
  enum Kind : int32_t {
    kEnd = 0,  // ends the list
    kLit,      // LED `id` lights at `at` ms from the pattern's start and stays lit `value` ms
    kPose,     // a keyframe stands at frame `at` with joint `id` at `value` degrees
    kSound,    // the action plays a sound
    kLed,      // the action plays an LED pattern
  };
  Kind kind;
  int32_t id;
  int32_t at;
  int32_t value;
};
constexpr int kMaxExamplePromises = 5;

// A worked example: files a user writes beside the bundled examples and the
// commands that build them.
struct WorkedExample {
  int32_t model;
  const char* title;
  const char* text;          // before the files
  const char* folder;        // made for the files; null where an earlier example made it
  const char* copies[3];     // files of examples/actions copied into the folder; null ends
  ExampleFile files[3];      // null names end the list
  const char* outDir;        // made before the build; the compiler writes into it
  const char* command;       // the compiler's command line after "vortanex", from the project folder
  const char* check;         // the tool's command line that checks the script, after "vortanex-tool"
  const char* action;        // the action name ACTION.CFG lists afterwards
  const char* after;         // after the commands
  ExamplePromise promises[kMaxExamplePromises];  // what the text says of the action built
};
constexpr int kWorkedExampleCount = 4;
extern const WorkedExample kWorkedExamples[kWorkedExampleCount];

// The prose parts of the document, in the order they appear.
extern const char* const kReferenceIntroduction;
extern const char* const kReferenceLanguageText;
extern const char* const kReferenceJointsText;
extern const char* const kReferenceLedsText;
extern const char* const kReferenceErrorsText;
extern const char* const kReferenceExamplesText;
