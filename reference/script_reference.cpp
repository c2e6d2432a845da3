// The script reference: topics built from the program's tables, rendered once for
// the terminal and once for Markdown.
#include "reference/script_reference.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "action/action_script.h"
#include "led/led_commands.h"
#include "led/led_tables.h"
#include "motion/joint_tables.h"
#include "motion/motion_joint_commands.h"
#include "motion/motion_timing_commands.h"
#include "reference/reference_prose.h"
#include "support/text.h"

namespace {

// Sets both which models the document covers and their order. A number without a joint or LED
// table adds nothing there, since its topic comes back empty and renders to an empty string.
constexpr int32_t kModels[] = {210, 220, 310};

// Scans to the row with a negative code. Null means the statement has no prose, and ScriptTopic
// then leaves its syntax line, text and example out.
const StatementProse* ProseFor(int32_t code) {
  for (const StatementProse* row = kStatementProse; row->code >= 0; ++row) {
    if (row->code == code) return row;
  }
  return nullptr;
}

// Walks the table up to its empty-name row. A name that stands on several rows is listed once, at
// the place where it first appears.
std::string OptionNames(const OptionEntry* table) {
  std::vector<std::string> names;
  for (const OptionEntry* row = table; row->name[0] != '\0'; ++row) {
    if (std::find(names.begin(), names.end(), row->name) == names.end()) names.push_back(row->name);
  }
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The options a statement takes besides joint options, from the command's table.
std::string OptionsText(int32_t code) {
  // The numbers are statement codes from the keyword table. An empty result tells ScriptTopic to
  // add no options line, so a new statement that takes options needs its own case here.
  switch (code) {
    case 5: case 6: case 12: case 13: case 15: case 19: case 20: case 21: case 25: case 26:
      return "";
    case 7: case 8: case 16: case 17:
      return "JOINT: a joint option (vortanex-tool help joints MODEL).";
    case 9: return "Words: " + OptionNames(kCopyOptions) + "; JOINT: a joint option.";
    case 10: return "JOINT: a joint option.";
    case 11: return "GROUP: " + OptionNames(kMirrorGroupOptions) + ".";
    case 14: return "Words: " + OptionNames(kRenameOptions) + ".";
    case 18: return "GROUP: " + OptionNames(kServoGroupOptions) + " (vortanex-tool help joints MODEL).";
    case 23: return "LED: an LED option (vortanex-tool help leds MODEL).";
    default: return "";
  }
}

// Ids in ascending order, as the joint masks count them.
std::string SortedJointIds(uint32_t mask, const JointInfo* table) {
  // Bit n of the mask stands for joint id n, and an id is listed only if the model's table has it
  // too. Mask 0xB (bits 0, 1 and 3) on a model with joints 0, 1 and 2 gives "0 1".
  std::vector<int32_t> ids;
  for (const JointInfo* row = table; row->id >= 0; ++row) {
    // The test against 32 must come before the shift, because shifting a 32-bit value by 32 or
    // more is undefined. An id of 32 or above is therefore never listed, even for a mask of all
    // ones.
    if (row->id < 32 && (mask >> row->id & 1u)) ids.push_back(row->id);
  }
  std::sort(ids.begin(), ids.end());
  std::string text;
  for (int32_t id : ids) text += (text.empty() ? "" : " ") + std::to_string(id);
  return text.empty() ? "(none on this model)" : text;
}

// Finds the option by its group bit and returns its name without the first character. The result
// points into the option table, or is empty when no option has that bit.
const char* ServoGroupOptionName(int32_t bit) {
  for (const OptionEntry* row = kServoGroupOptions; row->name[0] != '\0'; ++row) {
    if (row->code == bit) return row->name + 1;
  }
  return "";
}

// ChunkTypeName looks here only for types whose leading hex digit is 3, so a row with a type
// outside 0x3000 to 0x3FFF would not be found.
struct LedGroupName {
  int32_t chunkType;
  const char* name;
};
// The LED groups' chunk types, named.
const LedGroupName kLedGroupNames[] = {
    {kLedGroupMode, "mode"},     {kLedGroupEyes, "eyes"},      {kLedGroupTail, "tail"},
    {kLedGroupFace1, "face 1"},  {kLedGroupFace2, "face 2"},   {kLedGroupFace3, "face 3"},
    {kLedGroupTailFan, "tail fan"}, {kLedGroupHeadlight, "headlight"},
};

// Pads to at least four lower-case digits, so 0x10 prints as "0x0010"; a larger value simply takes
// more digits.
std::string Hex(int32_t value) { return FormatText("0x%04x", unsigned(value)); }

std::string ModelName(int32_t model) { return "ERS-" + std::to_string(model); }

// Works in two passes, since a column's width is known only after the heading and every row have
// been measured. Widths count bytes, so a multi-byte character takes more room than it shows.
void AppendAligned(std::string& out, const ReferenceTable& table) {
  std::vector<size_t> widths(table.columns.size(), 0);
  auto measure = [&](const std::vector<std::string>& cells) {
    for (size_t i = 0; i < cells.size() && i < widths.size(); ++i) widths[i] = std::max(widths[i], cells[i].size());
  };
  measure(table.columns);
  for (const auto& row : table.rows) measure(row);
  auto line = [&](const std::vector<std::string>& cells) {
    std::string text = "  ";
    for (size_t i = 0; i < cells.size(); ++i) {
      text += cells[i];
      // The subtraction is unsigned and cannot wrap, because each cell was measured first; this
      // relies on rows having no more cells than there are columns. A 2-byte cell in a column of
      // width 6 gets 4 + 2 spaces, and the last cell gets none, which avoids trailing blanks.
      if (i + 1 < cells.size()) text += std::string(widths[i] - cells[i].size() + 2, ' ');
    }
    out += text + "\n";
  };
  std::vector<std::string> heading;
  for (const std::string& column : table.columns) {
    std::string upper = column;
    // toupper is undefined for negative values other than EOF, and a plain char may be negative,
    // hence the cast.
    for (char& c : upper) c = char(toupper(static_cast<unsigned char>(c)));
    heading.push_back(upper);
  }
  line(heading);
  for (const auto& row : table.rows) line(row);
}

// A table cell may not hold the column separator.
std::string MarkdownCell(const std::string& text) {
  std::string cell;
  // Both arms have to be strings for the conditional to have one type. "A|B" becomes "A\|B".
  for (char c : text) cell += c == '|' ? std::string("\\|") : std::string(1, c);
  return cell;
}

}  // namespace

// Keyword rows that share a code are synonyms and become one section, placed where the first of
// them stands in the table.
std::vector<ReferenceSection> ScriptTopic() {
  std::vector<ReferenceSection> sections;
  std::vector<int32_t> codes;
  for (const OptionEntry* row = kScriptKeywords; row->name[0] != '\0'; ++row) {
    if (std::find(codes.begin(), codes.end(), row->code) != codes.end()) continue;
    codes.push_back(row->code);
    ReferenceSection section;
    // Starting at the current row is enough: an earlier row with this code would already have put
    // it in the list of codes. The title thus begins with the same keyword as the syntax line.
    for (const OptionEntry* same = row; same->name[0] != '\0'; ++same) {
      if (same->code == row->code) section.title += (section.title.empty() ? "" : ", ") + std::string(same->name);
    }
    const StatementProse* prose = ProseFor(row->code);
    if (prose != nullptr) {
      // The first newline separates the syntax line from the description. RenderMarkdown splits at
      // that newline, so the arguments must not contain one.
      section.text = std::string(row->name) + (prose->arguments[0] ? " " : "") + prose->arguments + "\n" + prose->text;
      section.example = prose->example;
    }
    std::string options = OptionsText(row->code);
    if (!options.empty()) section.text += "\n" + options;
    sections.push_back(section);
  }
  return sections;
}

// An unknown model gives an empty list, which callers can tell from a real topic because that has
// three sections.
std::vector<ReferenceSection> JointsTopic(int32_t model) {
  const JointInfo* table = JointTableFor(model);
  if (table == nullptr) return {};
  // The initialiser follows the field order of ReferenceSection: title, text, table (columns, then
  // rows) and example. Reordering those fields would put strings in the wrong place.
  ReferenceSection joints{"Joints of the " + ModelName(model), "", {{"Id", "Joint", "Designator", "Min", "Max"}, {}}, ""};
  for (const JointInfo* row = table; row->id >= 0; ++row) {
    // Labels come from a table shared by the models and are matched by id; a joint without one
    // keeps its row with an empty name.
    const JointInfo* label = FindJointRow(JointLabels, row->id);
    joints.table.rows.push_back({std::to_string(row->id), label != nullptr ? label->name : "", row->name,
                                 std::to_string(row->minimum), std::to_string(row->maximum)});
  }
  ReferenceSection options{"Joint options on the " + ModelName(model),
                           "The joint ids each option names on this model.", {{"Option", "Joint ids"}, {}}, ""};
  // An option's code is itself a mask of joint ids, so the same option can list different joints
  // on different models.
  for (const OptionEntry* row = kJointGroupOptions; row->name[0] != '\0'; ++row)
    options.table.rows.push_back({row->name, SortedJointIds(uint32_t(row->code), table)});
  ReferenceSection groups{"Servo groups on the " + ModelName(model),
                          "MTN_SERVOTYPE splits a motion into these groups; the first letter of a motion's name "
                          "gives its group.",
                          {{"Option", "Letter", "Chunk type", "Joint ids"}, {}}, ""};
  for (const OptionEntry* row = kServoGroupOptions; row->name[0] != '\0'; ++row) {
    // Code 31 covers the whole body and is not looked up among the servo groups. Its letter and
    // type are given here, and the full mask selects all the model's joints with ids below 32.
    // ChunkTypeName handles 0x1010 separately as well, so the two must agree.
    if (row->code == 31) {
      groups.table.rows.push_back({row->name, "a", Hex(0x1010), SortedJointIds(~0u, table)});
      continue;
    }
    for (const ServoGroup& group : kServoGroups) {
      if (group.bit == row->code)
        groups.table.rows.push_back({row->name, std::string(1, group.letter), Hex(group.code),
                                     SortedJointIds(group.keptMask, table)});
    }
  }
  return {joints, options, groups};
}

// Like JointsTopic, returns an empty list when the model has no table.
std::vector<ReferenceSection> LedsTopic(int32_t model) {
  const LedInfo* table = LedTableFor(model);
  if (table == nullptr) return {};
  ReferenceSection leds{"LEDs of the " + ModelName(model),
                        "Identifiers without a name are kept in patterns but belong to no group.",
                        {{"Identifier", "LED", "Group"}, {}}, ""};
  for (const LedInfo* row = table; row->identifier >= 0; ++row) {
    leds.table.rows.push_back({std::to_string(row->identifier), row->name[0] ? row->name : "(no name)",
                               row->chunkType != 0 ? ChunkTypeName(row->chunkType) : "(none)"});
  }
  ReferenceSection options{"LED options on the " + ModelName(model),
                           "An option naming several LEDs sets them all.", {{"Option", "Identifier", "LED on this model"}, {}},
                           ""};
  // Each table row pairs an option with one identifier, so an option that sets several LEDs takes
  // several rows. Repeated names are kept here, unlike in OptionNames.
  for (const OptionEntry* row = kLedSetOptions; row->name[0] != '\0'; ++row) {
    std::string led = "(not on this model)";
    for (const LedInfo* info = table; info->identifier >= 0; ++info) {
      if (info->identifier == row->code) led = info->name[0] ? info->name : "(no name)";
    }
    options.table.rows.push_back({row->name, std::to_string(row->code), led});
  }
  return {leds, options};
}

// A message's %s is copied as plain text and never used as a format, so readers see the
// placeholder itself.
std::vector<ReferenceSection> ErrorsTopic() {
  ReferenceSection errors{"Script error messages", kReferenceErrorsText, {{"Message", "Meaning and what to do"}, {}}, ""};
  for (const ScriptMessageProse* row = kScriptMessageProse; row->message != nullptr; ++row)
    errors.table.rows.push_back({row->message, row->meaning});
  return {errors};
}

std::string RenderText(const std::vector<ReferenceSection>& sections) {
  std::string out;
  for (const ReferenceSection& section : sections) {
    // The blank line goes between sections only, so the output does not start with one.
    if (!out.empty()) out += "\n";
    out += section.title + "\n";
    if (!section.text.empty()) {
      // Each line of the text indented under the title.
      size_t at = 0;
      // With "<=" a text that ends in a newline still yields its last, empty line. For "a\nb"
      // (size 3) the position goes 0, 2, 4 and the loop stops.
      while (at <= section.text.size()) {
        size_t end = section.text.find('\n', at);
        if (end == std::string::npos) end = section.text.size();
        out += "  " + section.text.substr(at, end - at) + "\n";
        at = end + 1;
      }
    }
    if (!section.table.columns.empty()) AppendAligned(out, section.table);
    if (!section.example.empty()) out += "  Example: " + section.example + "\n";
  }
  return out;
}

// The level is converted to an unsigned count of "#" marks, so it must not be negative.
std::string RenderMarkdown(const std::vector<ReferenceSection>& sections, int level) {
  std::string out;
  const std::string hashes(size_t(level), '#');
  for (const ReferenceSection& section : sections) {
    out += "\n" + hashes + " " + section.title + "\n\n";
    if (!section.text.empty()) {
      std::string text = section.text;
      // The first line of a statement's text is its syntax.
      size_t lineEnd = text.find('\n');
      // A non-empty example is what marks a section as a statement. "KEY ARGS\nText" becomes KEY
      // ARGS in backquotes, a blank line, then Text; other sections keep their text unchanged.
      if (!section.example.empty() && lineEnd != std::string::npos)
        text = "`" + text.substr(0, lineEnd) + "`\n\n" + text.substr(lineEnd + 1);
      out += text + "\n\n";
    }
    if (!section.table.columns.empty()) {
      // Built in the same loop as the heading so that both have the same number of cells, as a
      // Markdown table requires. Three columns give "|---|---|---|".
      std::string rule;
      for (const std::string& column : section.table.columns) {
        out += "| " + MarkdownCell(column) + " ";
        rule += "|---";
      }
      out += "|\n" + rule + "|\n";
      for (const auto& row : section.table.rows) {
        for (const std::string& cell : row) out += "| " + MarkdownCell(cell) + " ";
        out += "|\n";
      }
      out += "\n";
    }
    if (!section.example.empty()) out += "Example:\n\n```\n" + section.example + "\n```\n";
  }
  return out;
}

// Topics are rendered at level 3 because they sit below the level 2 headings written here.
std::string ScriptReferenceDocument() {
  std::string out = "# Action scripts\n\n";
  out += "<!-- Written by `make docs` from the program's tables and reference/reference_prose.cpp. -->\n\n";
  out += std::string(kReferenceIntroduction) + "\n\n## The language\n\n" + kReferenceLanguageText + "\n";
  out += "\n## Statements\n" + RenderMarkdown(ScriptTopic(), 3);
  out += "\n## Joints\n\n" + std::string(kReferenceJointsText) + "\n";
  for (int32_t model : kModels) out += RenderMarkdown(JointsTopic(model), 3);
  out += "\n## LEDs\n\n" + std::string(kReferenceLedsText) + "\n";
  for (int32_t model : kModels) out += RenderMarkdown(LedsTopic(model), 3);
  out += "\n## Errors\n" + RenderMarkdown(ErrorsTopic(), 3);
  out += "\n## Worked examples\n\n" + std::string(kReferenceExamplesText) + "\n";
  for (const WorkedExample& example : kWorkedExamples) {
    out += "\n### " + std::string(example.title) + "\n\n" + example.text + "\n\n";
    if (example.folder != nullptr) {
      out += "```\nmkdir " + std::string(example.folder) + "\n";
      for (const char* copy : example.copies) {
        // An unused slot is skipped rather than ending the loop.
        if (copy != nullptr) out += "cp examples/actions/" + std::string(copy) + " " + example.folder + "/\n";
      }
      out += "```\n\n";
    }
    for (const ExampleFile& file : example.files) {
      if (file.name == nullptr) break;
      // The closing fence follows the text directly, so each file's text must end with a newline
      // for the fence to stand on its own line.
      out += "`" + std::string(file.name) + "`:\n\n```\n" + file.text + "```\n\n";
    }
    out += "Check the script, then build:\n\n```\nvortanex-tool " + std::string(example.check) + "\nmkdir " +
           example.outDir + "\nvortanex " + example.command + "\n```\n\n" + example.after + "\n";
  }
  return out;
}

// The leading hex digit picks the family, then the whole value must match. The mask ignores bits
// above the low 16, but 0x12010 still fails the comparison with 0x2010 and prints as a number.
std::string ChunkTypeName(int32_t chunkType) {
  switch (chunkType & 0xF000) {
    case 0x1000:
      if (chunkType == 0x1010) return "motion all";
      for (const ServoGroup& group : kServoGroups) {
        if (group.code == chunkType) return std::string("motion ") + ServoGroupOptionName(group.bit);
      }
      break;
    case 0x2000:
      if (chunkType == 0x2010) return "sound";
      break;
    case 0x3000:
      for (const LedGroupName& group : kLedGroupNames) {
        if (group.chunkType == chunkType) return std::string("LED ") + group.name;
      }
      break;
  }
  // Reached both by an unknown family and by an unknown type within a known one: 0x2020 gives
  // "0x2020".
  return Hex(chunkType);
}
