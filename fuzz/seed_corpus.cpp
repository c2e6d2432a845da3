// Writes the fuzz targets' seed inputs into fuzz/corpus/<name>/ and their
// dictionaries into fuzz/dict/, made with the test builders and the program's
// own writers. Usage: vortanex_fuzz_seeds FUZZ_FOLDER (its corpus/<name>/ and
// dict/ folders made beforehand)
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "archive/oda_archive.h"
#include "driver/command_line.h"
#include "index/mwc_file.h"
#include "led/led_command_table.h"
#include "led/led_commands.h"
#include "motion/joint_tables.h"
#include "motion/motion_command_table.h"
#include "motion/motion_data.h"
#include "support/build_options.h"
#include "support/file_io.h"
#include "tests/support/motion_builder.h"
#include "tests/support/sound_builder.h"
#include "tests/support/zip_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Root of the output paths. main sets it once from its argument before the seed functions run;
// WriteSeed and WriteDictionary build their paths from it, so neither may be called earlier.
std::string fuzzFolder;

// Copies by the string's length, not up to a terminator, so zero bytes inside a text reach the
// seed.
Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The folders are made by the caller; the writes go through the program's own
// output files, which end the run with their message on failure.
void WriteSeed(const std::string& target, const std::string& name, const Bytes& bytes) {
  std::string path = fuzzFolder + "/corpus/" + target + "/" + name;
  // Binary mode keeps the mixed \r\n, \n and \r line ends of the seeds byte for byte; text mode on
  // Windows would turn each \n into \r\n.
  std::unique_ptr<OutputFile> out = CreateOutputFile(path.c_str(), "wb");
  out->Write(bytes);
  out->Close();
}

// Writes one quoted word to a line without escaping it. A word with a quote or backslash must
// therefore arrive already escaped, as those of DefaultFileSeeds do.
void WriteDictionary(const std::string& target, const std::vector<std::string>& words) {
  std::string path = fuzzFolder + "/dict/" + target + ".dict";
  std::unique_ptr<OutputFile> out = CreateOutputFile(path.c_str(), "wb");
  for (const std::string& word : words) out->Print("\"%s\"\n", word.c_str());
  out->Close();
}

// Collects the joint ids in table order; a row with a negative id ends the table and is not
// included.
std::vector<int32_t> Ids210() {
  std::vector<int32_t> ids;
  for (const JointInfo* row = JointTable210; row->id >= 0; ++row) ids.push_back(row->id);
  return ids;
}

// A walking-like motion over all joints of a model.
std::unique_ptr<MotionData> SampleMotion(const std::string& name, int32_t keyframes) {
  auto motion = std::make_unique<MotionData>();
  std::vector<int32_t> ids = Ids210();
  std::vector<std::vector<int32_t>> frames;
  for (int32_t k = 0; k < keyframes; ++k) {
    // Each row starts with one number ahead of its joint values. Four keyframes get 0, 5, 6 and 7,
    // so it rises strictly with a wider first gap.
    std::vector<int32_t> frame{k == 0 ? 0 : 4 + k};
    // Values stay within -30 to 29 and differ by joint and keyframe: p = 5, k = 1 gives 70 % 60 -
    // 30 = -20. The cast comes before the subtraction because size_t would wrap below zero.
    for (size_t p = 0; p < ids.size(); ++p) frame.push_back(int32_t((p * 13 + size_t(k) * 5) % 60) - 30);
    frames.push_back(frame);
  }
  testing_support::FillMotion(*motion, name, 210, ids, frames);
  return motion;
}

void MotionSeeds() {
  testing_support::OmtnImage small;
  // Three joints are named, so each keyframe row needs four numbers: the leading one and a value
  // per joint.
  small.joints = testing_support::JointNamesFor(210, {4, 5, 7});
  small.keyframes = {{0, 0, 100000, -50000}, {10, 20000, 0, 0}};
  WriteSeed("omtn", "small.mtn", testing_support::BuildOmtn(small));

  testing_support::OmtnImage patterned = small;
  patterned.maker = "maker";
  patterned.reservedSeed = 7;
  WriteSeed("omtn", "reserved.mtn", testing_support::BuildOmtn(patterned));

  // Regression: texts with a zero byte inside once read back as other motions.
  testing_support::OmtnImage zeros = small;
  // The length 17 counts the zero byte and the "old" after it. Without it the string would end at
  // the zero, after 13 characters, and the seed would lose its point.
  zeros.name = std::string("a_stand#stand\0old", 17);
  // The explicit count matters here too, since the literal alone would read as an empty string and
  // append nothing.
  zeros.joints[1] += std::string("\0\0\0", 3);
  WriteSeed("omtn", "zero_in_texts.mtn", testing_support::BuildOmtn(zeros));

  testing_support::OmtnImage empty;
  WriteSeed("omtn", "empty.mtn", testing_support::BuildOmtn(empty));

  Bytes written;
  // Unlike the seeds above, this one comes from MotionData's own writer, not from the test
  // builder.
  SampleMotion("a_walk#walk_fwd", 4)->write(written);
  WriteSeed("omtn", "written.mtn", written);
}

void ArchiveSeeds() {
  OdaArchive empty;
  WriteSeed("oda", "empty.oda", empty.BuildImage());

  OdaArchive archive;
  // release() stops the unique_ptr from deleting the motion at the end of the statement; the
  // archive still needs it when BuildImage runs below.
  archive.AddRecord("a_walk#walk_fwd", SampleMotion("a_walk#walk_fwd", 3).release());
  auto raw = std::make_unique<RawElement>();
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  raw->SetData("OSND", bytes, int32_t(sizeof bytes));
  archive.AddRecord("s_bark", raw.release());
  auto blank = std::make_unique<RawElement>();
  // The length is zero though the pointer is not null, which gives a record that has a tag and a
  // name but no data.
  blank->SetData("OLED", bytes, 0);
  archive.AddRecord("l_blank", blank.release());
  WriteSeed("oda", "three.oda", archive.BuildImage());
}

void IndexSeeds() {
  MwcFile index;
  index.name = "ERS-210.MWC";
  const char* const kRecords[][3] = {
      {"a_walk#walk_fwd", "s_step", "l_eyes"}, {"a_sit#sit", "s_bark", "l_blink"}};
  int32_t id = 24001;
  for (const auto& records : kRecords) {
    // The two actions get ids 24001 and 24002. Each asks for room for four entries and receives
    // three, so the reserve and the real count differ.
    int32_t position = index.AddChunk(id++, 4);
    index.AddEntry(nullptr, position, kServoGroupAll, records[0]);
    index.AddEntry(nullptr, position, kChunkKindSound | 1, records[1]);
    index.AddEntry(nullptr, position, kChunkKindLed | 1, records[2]);
  }
  // An action without entries, so the index also covers an empty chunk.
  index.AddChunk(29001, 0);
  WriteSeed("mwc", "index.mwc", index.BuildImage());
  std::string text = index.BuildText();
  WriteSeed("mwc_csv", "index.csv", FromText(text));
  // Mixes \r\n with a lone \r at the end, blanks around fields and a short row starting with -1.
  // The 4112 is 0x1010, the motion type LinkAction uses by default.
  WriteSeed("mwc_csv", "crlf.csv", FromText("24001,4112,1,0,0,1,0,a_walk\r\n-1,0\r\n  24002, 8193 ,2,5,0,1,0,s_x\r"));

  MwcFile single;
  int32_t position = single.AddChunk(7, 1);
  single.AddEntry(nullptr, position, kServoGroupHead, "a_nod");
  WriteSeed("mwc", "single.mwc", single.BuildImage());
}

void ActionListSeeds() {
  WriteSeed("action_lists", "reference.ext",
            FromText("WALK 24001 0 walk\r\nSIT 100 2 sit down\r\nRUN\t7\t8\trun\r\n"));
  // Covers repeated blanks, tabs, an empty line, a line holding only a comment, and a # with
  // nothing after it.
  WriteSeed("action_lists", "required.req",
            FromText("WALK  RUN   # legs\r\n\r\n   # only a comment\r\nSIT #\r\n\tBARK\tHOWL\n"));
  WriteSeed("action_lists", "zero.ext", FromText(std::string("A 5 7 x\n\0B 1 2 y\nC -3 0 z", 23)));
}

void PackageSeeds() {
  using testing_support::ZipMember;
  Bytes list = FromText("WALK 24001 0 walk\r\nSIT 100 2 sit\r\n");
  Bytes motion;
  SampleMotion("a_sit#sit", 2)->write(motion);
  WriteSeed("zip_package", "stored.zip",
            testing_support::BuildZip({ZipMember("KORBAS/210/ACTION.EXT", list),
                                       ZipMember("KORBAS/210/SIT.MTN", motion)}));
  // The 8 is ZIP's method number for Deflate. The empty member checks that a deflated stream may
  // expand to nothing.
  WriteSeed("zip_package", "deflated.zip",
            testing_support::BuildZip({ZipMember("ACTION.EXT", list, 8),
                                       ZipMember("EMPTY", {}, 8),
                                       ZipMember("SIT.MTN", motion, 8)}));
  // The second 8 is ZIP's flag bit 3, which says that sizes and checksum follow the data in a
  // descriptor. It is set on one deflated and one stored member, with a plain member after them.
  WriteSeed("zip_package", "descriptor.zip",
            testing_support::BuildZip({ZipMember("A.TXT", list, 8, 8), ZipMember("B.TXT", list, 0, 8),
                                       ZipMember("C.TXT", {'c'})}));
  WriteSeed("zip_package", "no_directory.zip",
            testing_support::BuildZip({ZipMember("A.TXT", list), ZipMember("B.TXT", list, 8)}, false));
}

void ScriptSeeds() {
  WriteSeed("motion_script", "timing.uac",
            FromText("MTN_INSERT 5 4\nMTN_DELETE 2 3\nMTN_SET 12 -neck 10 -legfl_knee -20\n"
                     "MTN_DELTA 4 -all -2\nMTN_COPY -START 0 -STOP 5 -TARGET 20 -legs\n"));
  WriteSeed("motion_script", "shape.uac",
            FromText("MTN_SMOOTH 0 20 -legs\nMTN_MIRROR -legs\nMTN_REFLECT -head\n"
                     "MTN_SCALE 1.5\nMTN_SCALE 0.25 # shorter\n"));
  WriteSeed("motion_script", "servos.uac",
            FromText("MTN_SERVODEL -mouth\nMTN_SERVOADD -mouth\nMTN_SERVOTYPE -mouth -head_axis\n"
                     "MTN_RENAME -full a_x\nMTN_RENAME -NAME \"two words\"\nMTN_DUMP\n"));
  // Numbers at the borders of parsing: 2147483647 is the largest int32_t, -2147483649 lies one
  // below the smallest, and the others carry a plus sign or a fraction.
  WriteSeed("motion_script", "edges.uac",
            FromText("MTN_INSERT 0 2147483647\nMTN_DELETE 5 -2147483649\nMTN_COPY -RANGE 0\n"
                     "MTN_SET +3 -neck +5\nMTN_INSERT 5 4.5\n"));

  std::vector<std::string> words;
  // These option tables end with a row whose name is an empty string, not a null pointer, so the
  // loops test the first character.
  for (const OptionEntry* row = kMotionCommandKeywords; row->name[0] != '\0'; ++row)
    words.push_back(row->name);
  for (const OptionEntry* row = kJointGroupOptions; row->name[0] != '\0'; ++row)
    words.push_back(row->name);
  for (const OptionEntry* row = kMirrorGroupOptions; row->name[0] != '\0'; ++row)
    words.push_back(row->name);
  // Option words of commands whose tables are their own.
  for (const char* word : {"-START", "-STOP", "-TARGET", "-RANGE", "-FROM", "-TO", "-NAME", "-FULL",
                           "-REVERSE", "-all", "-mouth", "-head_axis", "-legs", "-tail", "-ears"})
    words.push_back(word);
  WriteDictionary("motion_script", words);
}

// LED_ statements: the first byte picks the model (210, 220, 310 by its value
// modulo 3), the rest is script text.
void LedScriptSeeds() {
  // The model value must match the options in the script, except where a refusal is wanted:
  // errors.uac runs as 220 but uses -210nose. It also has missing, non-numeric, negative and very
  // large frame numbers.
  const struct { char model; const char* name; const char* text; } kSeeds[] = {
      {0, "set_210.uac", "LED_SET 10 -210eye1r 255\nLED_SET 0 -210mad 128 -210mode 1\n"
                         "LED_SET 32 -210tail2 7 # past the end\nLED_DUMP\n"},
      {1, "set_220.uac", "LED_SET 0 -220mad 128\nLED_SET 1 -220headlight 1\n"
                         "LED_SET 5 -220visor3 255 -220tailfan6 9\n"},
      {2, "set_310.uac", "LED_SET 0 -310happy 255\nLED_MIRROR\nLED_SET 3 -310hornb 2\n"},
      {0, "mirror.uac", "LED_MIRROR -START 5 -STOP 20\nLED_MIRROR -start 100 -stop 200\n"
                        "LED_MIRROR -START -1\nLED_DUMP\n"},
      {1, "errors.uac", "LED_SET\nLED_SET soon -220mad 1\nLED_SET -3 -220mad 1\n"
                        "LED_SET 5 -210nose 1\nLED_MIRROR -FOO\nLED_MIRROR -START x\n"
                        "LED_SET 5 -220mad 2 -220visor1\nLED_SET 2147483647 -220mad 1\n"},
  };
  for (const auto& seed : kSeeds) {
    // The count-and-character constructor makes a one-byte string even for model 0, so the zero
    // byte really stands in front of the script text.
    WriteSeed("led_script", seed.name, FromText(std::string(1, seed.model) + seed.text));
  }
  std::vector<std::string> words;
  for (const OptionEntry* row = kLedCommandKeywords; row->name[0] != '\0'; ++row)
    words.push_back(row->name);
  for (const OptionEntry* row = kLedSetOptions; row->name[0] != '\0'; ++row)
    words.push_back(row->name);
  // Added by hand because the two tables walked above hold command names and LED_SET options,
  // while these words belong to LED_MIRROR.
  for (const char* word : {"-START", "-STOP"}) words.push_back(word);
  WriteDictionary("led_script", words);
}

// `#default` files: every option, quotes around blanks, folders, refusals.
void DefaultFileSeeds() {
  WriteSeed("default_file", "options.txt",
            FromText("-CSV\r\n\r\n   \r\n\"sub dir\" -o out\r\n-NOOPT\n-A -V -T -NB\n"
                     "-REFDIR ..\\ref _all -RCODE -F\n"));
  WriteSeed("default_file", "convert.txt",
            FromText("-CONVERT 220 from220\n-CV 310 \"old actions\" sub\\dir /abs\n-ao\n"));
  WriteSeed("default_file", "refused.txt", FromText("-A\n\n   \n-OUTDIR\n"));
  WriteSeed("default_file", "both_only.txt", FromText("-AO\r\n-UO\r\n"));
  WriteSeed("default_file", "unknown.txt", FromText("-V\n-bogus\n"));
  std::string many;
  // Builds 300 short words, d0 to d299, which with their blanks make 1390 characters on a single
  // line.
  for (int i = 0; i < 300; ++i) many += "d" + std::to_string(i) + " ";
  // After the line of many words comes one word of 1100 characters, then an option with no line
  // end, so the last line stops at the end of the input.
  WriteSeed("default_file", "long_line.txt", FromText(many + "\n" + std::string(1100, 'x') + "\n-CSV"));
  std::vector<std::string> words;
  for (const OptionEntry* row = kOptionTable; row->name[0] != '\0'; ++row) words.push_back(row->name);
  for (const char* word : {"210", "220", "310", "\\\"", " ", "\\\\", "..\\\\"}) words.push_back(word);
  WriteDictionary("default_file", words);
}

// Sounds as dump and the pictures read them: stereo and 8-bit waves, an odd-sized
// data chunk after an odd chunk, samples of a kind not drawn, a tune with a tempo.
void SoundContentSeeds() {
  using testing_support::MidiEvent;
  WriteSeed("sound_content", "stereo.wav", testing_support::BuildWave({1, 2, 8000, 16, {0, 1, -2, 3}, true}));
  // Eight-bit WAVE samples are unsigned, so 0, 128 and 255 are the lowest, the middle and the
  // highest value.
  WriteSeed("sound_content", "byte.wav", testing_support::BuildWave({1, 1, 8000, 8, {0, 128, 255}}));
  WriteSeed("sound_content", "odd_data.wav",
            testing_support::BuildWave({1, 1, 8000, 8, {128, 129, 130, 131, 132, 133, 134}, true}));
  WriteSeed("sound_content", "adpcm.wav", testing_support::BuildWave({2, 1, 8000, 4, {1, 2, 3, 4}}));
  // The tempo event holds 0x07A120 = 500000 microseconds per quarter note; at 120 ticks per
  // quarter, the 300 ticks of the second track last 1250 ms. The event {64, 90} has no status byte
  // and reuses 0x90 (running status), and the last note ends by a note-on with velocity 0. A
  // system exclusive message and a program change lie between them.
  WriteSeed("sound_content", "tune.mid",
            testing_support::BuildMidi(1, 120,
                                       {{{0, {0xFF, 0x51, 3, 0x07, 0xA1, 0x20}}},
                                        {{0, {0x90, 60, 100}}, {120, {64, 90}}, {120, {0x80, 60, 0}},
                                         {0, {0xF0, 1, 0xF7}}, {0, {0xC0, 3}}, {60, {0x90, 64, 0}}}}));
}

}  // namespace

// Any argument count other than one prints the usage and returns 1 before anything is written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: vortanex_fuzz_seeds FUZZ_FOLDER\n");
    return 1;
  }
  fuzzFolder = argv[1];
  // These global options are set before any seed is built. Name and number must agree with each
  // other and with the 210 joints that SampleMotion uses.
  BuildOptions.noBackup = true;
  BuildOptions.platformName = "210";
  BuildOptions.platformNumber = 210;
  MotionSeeds();
  ArchiveSeeds();
  IndexSeeds();
  ActionListSeeds();
  PackageSeeds();
  ScriptSeeds();
  LedScriptSeeds();
  DefaultFileSeeds();
  SoundContentSeeds();
  return 0;
}
