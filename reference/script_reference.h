// The reference of the script language, built from the tables the program uses:
// the keyword table, the option tables, the joint and LED tables, the script
// error messages. Each topic is a list of sections, rendered as text for the
// tool's help or as Markdown for docs/scripts.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ReferenceTable {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
};

struct ReferenceSection {
  std::string title;
  std::string text;
  ReferenceTable table;  // no columns for none
  std::string example;   // script lines; empty for none
};

// help script: one section per statement, its keywords and synonyms first.
std::vector<ReferenceSection> ScriptTopic();
// help joints MODEL: the model's joints, the joint options, the servo groups.
// Empty for a number that is no model.
std::vector<ReferenceSection> JointsTopic(int32_t model);
// help leds MODEL: the model's LEDs by group, and the LED options.
std::vector<ReferenceSection> LedsTopic(int32_t model);
// help errors: every script error message, what it means and what to do.
std::vector<ReferenceSection> ErrorsTopic();

std::string RenderText(const std::vector<ReferenceSection>& sections);
// Sections get headings of the given level ("###" for 3).
std::string RenderMarkdown(const std::vector<ReferenceSection>& sections, int level);

// docs/scripts.md: every topic for every model, and the worked examples.
std::string ScriptReferenceDocument();

// What an index chunk type holds: "motion legs", "sound", "LED eyes", ...; the
// number in hexadecimal for a type the program does not know.
std::string ChunkTypeName(int32_t chunkType);
