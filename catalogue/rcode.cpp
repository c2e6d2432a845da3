// R-CODE.R: fixed head and tail around one SWITCH with a case pair per action name.
#include "catalogue/rcode.h"

#include "catalogue/action_lists.h"
#include "index/mwc_file.h"
#include "support/build_options.h"
#include "support/file_io.h"
#include "support/messages.h"
#include "support/text.h"

namespace {

// Turns two action lists into one robot program. The head moves an index by sensor presses and
// waits for a play press, the generated cases print and play the name at that index, and the tail
// steps on and jumps back. One counter runs through both lists and into the tail's wrap test, so
// the lists have to be added before the tail is written.
constexpr uint32_t kHiddenChunkBit = 0x100;

const char* const kHead[] = {
    "PLAY:ACTION:LIE",
    "WAIT",
    "SET:index:1",
    "SET:NoFallDown:1",
    "PRINT:\"Instructions:\"",
    "PRINT:\"  210: Head=Play, Back=-1, Jaw=+20\"",
    "PRINT:\"  220: Tail_C=Play, Tail_L=-1, Tail_R=+1, Jaw=+20\"",
    "PRINT:\"  310: Tail_Fwd=Play, Tail_L=-1, Tail_R=+1, Tail_Back=+20\"",
    ":G_START",
    "SET:Head_ON:0",
    "SET:Back_ON:0",
    "SET:Jaw_ON:0",
    "SET:Tail_L_ON:0",
    "SET:Tail_R_ON:0",
    "SET:Tail_U_ON:0",
    "SET:Tail_D_ON:0",
    "SET:RTail_ON:0",
    "SET:CTail_ON:0",
    "SET:LTail_ON:0",
    "IF:index:<:1:THEN",
    "  SET:index:1",
    "ENDIF",
    "PRINT:\"index=%d\":index",
    ":G_LOOP",
    "WAIT:1",
    "IF:Back_ON:>:0:THEN",
    "  SUB:index:1",
    "  GO:G_START",
    "ENDIF",
    "IF:Jaw_ON:>:0:THEN",
    "  ADD:index:20",
    "  GO:G_START",
    "ENDIF",
    "IF:Tail_L_ON:>:0:THEN",
    "  SUB:index:1",
    "  GO:G_START",
    "ENDIF",
    "IF:Tail_D_ON:>:0:THEN",
    "  ADD:index:20",
    "  GO:G_START",
    "ENDIF",
    "IF:Tail_R_ON:>:0:THEN",
    "  ADD:index:1",
    "  GO:G_START",
    "ENDIF",
    "IF:LTail_ON:>:0:THEN",
    "  SUB:index:1",
    "  GO:G_START",
    "ENDIF",
    "IF:RTail_ON:>:0:THEN",
    "  ADD:index:1",
    "  GO:G_START",
    "ENDIF",
    "IF:Tail_U_ON:>:0:G_PLAY",
    "IF:CTail_ON:>:0:G_PLAY",
    "IF:Head_ON:=:0:G_LOOP",
    ":G_PLAY",
    "SWITCH:index",
};

// Cases for one list; `caseNumber` is the next case to write.
void AddCases(std::string& text, const ActionNameList& list, const MwcFile& index,
              int32_t& caseNumber) {
  char name[kTextBufferSize];
  for (int32_t i = 0; i < list.Count(); ++i) {
    const ActionNameEntry& entry = list.Entry(i);
    const MwcChunk* chunk = index.GetChunk(entry.MWCID);
    // The chunk decides whether an entry gets cases; a skipped entry uses up no number, so the
    // cases stay contiguous from 1.
    if (chunk == nullptr || chunk->entries.empty()) continue;
    if (chunk->entries.front()->chunkType & kHiddenChunkBit) continue;
    const char* cursor = entry.names.c_str();
    // Alternatives each get a number of their own: "SIT SIT2" met at 5 fills cases 5 and 6.
    while (NextToken(name, &cursor)) {
      text += "  CASE:" + std::to_string(caseNumber) + ":PRINT:\"" + std::to_string(caseNumber) +
              ": " + name + "\"\n";
      text += "  CASE:" + std::to_string(caseNumber) + ":PLAY:ACTION:" + name + "\n";
      ++caseNumber;
    }
  }
}

}  // namespace

std::string BuildTestProgram(const ActionNameList& user, const ActionNameList& builtin,
                             const MwcFile& index) {
  std::string text;
  for (const char* line : kHead) {
    text += line;
    text += '\n';
  }
  int32_t caseNumber = 1;
  AddCases(text, user, index, caseNumber);
  AddCases(text, builtin, index, caseNumber);
  // An index past the last case, as after a step of +20, lands here; the ADD below turns 0 into 1,
  // so the next action offered is the first.
  text += "  CASE:ELSE:SET:index:0\n";
  text += "WAIT\n";
  text += "ADD:index:1\n";
  // caseNumber is one past the last case written: with three names it is 4, and the index wraps to
  // 1 once it exceeds 3.
  text += "IF:index:>:" + std::to_string(caseNumber - 1) + ":THEN\n";
  text += "  SET:index:1\n";
  text += "ENDIF\n";
  text += "GO:G_START\n";
  return text;
}

void WriteTestProgram() {
  std::string path = BuildOptions.outDir + "R-CODE.R";
  std::unique_ptr<OutputFile> out = CreateOutputFile(path.c_str(), "w");
  ShowMessage("Generating R-CODE.R test code...\n");
  const ActionNameList noActions;
  const MwcFile noIndex;
  // A list or index that is null is replaced by a default-made one, so the program is still
  // written with its head and tail.
  std::string text = BuildTestProgram(UserActions, BuiltinActions ? *BuiltinActions : noActions,
                                      ActionIndex ? *ActionIndex : noIndex);
  out->Write(text.data(), text.size());
  out->Close();
}
