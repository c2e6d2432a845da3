// The prose of the script reference, in one file: statement descriptions, the
// meaning of each script error, the worked examples. Names, options, joints and
// LEDs are not repeated here; the reference takes them from the program's tables.
#include "reference/reference_prose.h"

#include "led/led_data.h"

// The units paragraph names these figures.
static_assert(kLedTicksPerQuarter == 120 && kLedMicrosecondsPerQuarter == 500000 && kMsPerFrame == 15.625);

// Holds the reference's wording as constant data: tables to be walked row by row, and paragraphs
// to stand around them. Nothing here runs; the static_assert above stops the build when the 120
// ticks, 500 ms or 15.625 ms written in the prose part from the program's constants. The statement
// and message tables end in a sentinel row, while the worked examples have a fixed count. In this
// table the leading number is a key, not a position: 22 has no row, so 23 stands at index 22.
// After it come the argument form, the meaning and an example line. New rows go above the -1.
const StatementProse kStatementProse[] = {
    {0, "NAME",
     "Names the action; the first statement of every script. The name is what ACTION.CFG lists and "
     "what the robot plays; it may not hold blanks. A user action with the name of a built-in action "
     "takes its place.",
     "ACTION Wave"},
    {1, "FILE | NEW",
     "Loads the motion file FILE (OMTN), named relative to the script's folder. NEW starts an empty "
     "motion: add joints with MTN_SERVOADD, then keyframes with MTN_SET. Once per action. A motion "
     "made for another model is converted by the build.",
     "MOTION wave.mtn"},
    {2, "FILE | NEW",
     "Loads the LED pattern FILE (a MIDI file of LED events), relative to the script's folder. NEW "
     "starts an empty pattern to fill with LED_SET. Once per action; a file that cannot be opened "
     "gives a warning, and the statement may be given again.",
     "LED blink.led"},
    {3, "FILE",
     "Plays the sound FILE (a WAV or MIDI file, stored as it is), relative to the script's folder. "
     "Once per action; NEW is refused.",
     "SOUND hello.wav"},
    {4, "MODEL [FILE]",
     "Takes the motion, LED pattern and sound of an action made for MODEL (210, 220 or 310) and "
     "converts them to the model being built. Without FILE it is the built-in action of the same "
     "name in KORBAS (so name the action first: NAME Stand, then FROM 210); with FILE it is that "
     "action file (script or record), relative to the script's folder. Comes before MOTION, LED and "
     "SOUND; editing statements may follow.",
     "FROM 210 bow.uac"},
    {5, "TIME FRAMES",
     "Inserts FRAMES frames before the first keyframe at or after TIME: that keyframe and all after "
     "it move FRAMES frames later. TIME is a frame number from 0, FRAMES at least 1.",
     "MTN_INSERT 10 5"},
    {6, "TIME FRAMES",
     "Deletes the frames TIME to TIME + FRAMES - 1; keyframes inside them go, later ones move "
     "earlier.",
     "MTN_DELETE 10 5"},
    {7, "TIME JOINT ANGLE [JOINT ANGLE ...]",
     "Sets the joints of each JOINT option to ANGLE whole degrees at frame TIME; a keyframe is "
     "inserted there when none stands at TIME, its values taken between its neighbours. Keep "
     "within each joint's range (vortanex-tool help joints MODEL).",
     "MTN_SET 15 -neck -20"},
    {8, "TIME JOINT DELTA [JOINT DELTA ...]",
     "Adds DELTA degrees (negative to subtract) to the joints at frame TIME, as MTN_SET places its "
     "keyframe.",
     "MTN_DELTA 0 -legs 5"},
    {9, "-START TIME [-STOP TIME] (-TARGET TIME | -RANGE FIRST LAST) JOINT ...",
     "Copies the values of the joints named from the keyframe at -TARGET (or the keyframes from "
     "FIRST to LAST) into the keyframes from -START to -STOP (times in frames; a keyframe must "
     "stand at or before each time). At least one joint option.",
     "MTN_COPY -START 30 -TARGET 0 -head"},
    {10, "[-START TIME] [-STOP TIME] [JOINT ...]",
     "Smooths the joints between the two times (default the whole motion, every joint) into a "
     "straight line from the first value to the last.",
     "MTN_SMOOTH -START 10 -STOP 40 -legs"},
    {11, "[-START TIME] [-STOP TIME] [GROUP ...]",
     "Swaps left and right between the two times (default the whole motion, every group): head pan "
     "and roll turn the other way, the ears change places, left and right legs change places, the "
     "tail turns the other way.",
     "MTN_MIRROR -legs"},
    {12, "[TIME | -TIME TIME]",
     "Appends the motion up to frame TIME (default its end) played backwards, so the action ends in "
     "its first pose. TIME from 1 to the end of the motion.",
     "MTN_REFLECT"},
    {13, "[PERCENT]",
     "Stretches (above 100) or compresses (below 100) the motion in time: every keyframe's frame "
     "number times PERCENT / 100. PERCENT from 50 to 200, default 100.",
     "MTN_SCALE 150"},
    {14, "[-START POSTURE] [-STOP POSTURE] [-NAME NAME] [-FULL NAME] [-REVERSE]",
     "Renames the motions, whose names have the form prefix_start#stop_name: -START and -STOP "
     "replace the postures, -NAME the last part (letters and digits only), -REVERSE swaps the two "
     "postures, -FULL gives the whole name (letters, digits, '_' and '#').",
     "MTN_RENAME -NAME hop"},
    {15, "COUNT", "Plays the motions COUNT times.", "MTN_REPEAT 2"},
    {16, "JOINT ...",
     "Adds the joints of each option that the model has, with value 0 in every keyframe.",
     "MTN_SERVOADD -head_axis -legs"},
    {17, "JOINT ...", "Removes the joints of each option from the motions.", "MTN_SERVODEL -tail"},
    {18, "GROUP ...",
     "Splits the action's motion into one motion per servo group, so that the robot plays the "
     "groups apart, or adds and removes group motions until the action holds the groups named.",
     "MTN_SERVOTYPE -head_axis -legs"},
    {19, "",
     "Prints each motion as a table of keyframe frame numbers and joint angles when the script is "
     "read (the build and vortanex-tool action show it).",
     "MTN_DUMP"},
    {20, "[+|-]VALUE",
     "Moves every sound: +N later and -N earlier by N, a plain N so that the earliest sound starts at "
     "N. One script unit is two units of the start the index stores; starts below 0 become 0.",
     "SOUND_START +10"},
    {21, "COUNT", "Plays the sounds COUNT times.", "SOUND_REPEAT 2"},
    {23, "TIME LED VALUE [LED VALUE ...]",
     "Sets each LED of the LED option to VALUE (0 off to 255 brightest; only the low 8 bits are kept) "
     "from frame TIME on; one frame is 3.75 LED ticks. The LED options of every model are accepted: "
     "the LED identifier counts (vortanex-tool help leds MODEL).",
     "LED_SET 0 -310green 255"},
    {24, "[-START TICK] [-STOP TICK]",
     "Swaps left and right LEDs on the ERS-210 and ERS-220 (on the ERS-310 it changes nothing), for "
     "the events after -START and before -STOP. These two are LED ticks, not frames.",
     "LED_MIRROR"},
    {25, "COUNT", "Plays the LED patterns COUNT times.", "LED_REPEAT 3"},
    {26, "",
     "Prints each LED pattern as a table of LED values over time (frames) when the script is read.",
     "LED_DUMP"},
    {-1, nullptr, nullptr, nullptr},
};

// Pairs a message with advice on what to change in the script. The first text keeps its %s or %d,
// to be shown as it stands: no argument goes with it, so it must not be used as a format here.
// Advice repeats limits that other texts give too; the 50 to 200 percent of MTN_SCALE also stand
// in its statement row, and the two must change together. Messages that differ by one word, such
// as the start and stop times of -RANGE, have rows of their own even where the advice is the same.
// The pair of nulls ends the table, so new rows go above it.
const ScriptMessageProse kScriptMessageProse[] = {
    {"Unknown keyword '%s'", "The first word of the line is no statement; check its spelling (vortanex-tool help script)."},
    {"Action name must appear first", "Put ACTION NAME (or NAME NAME) before every other statement."},
    {"Action name already defined", "A script defines one action; remove the second ACTION or NAME."},
    {"Action name must not contain blanks", "Write the name as one word, e.g. with '_' for the blank."},
    {"Action MOTION already defined", "An action has one motion; remove the second MOTION (FROM may have given one already)."},
    {"Action LED already defined", "An action has one LED pattern; remove the second LED (FROM may have given one already)."},
    {"Action SOUND already defined", "An action has one sound; remove the second SOUND (FROM may have given one already)."},
    {"Cannot create new action sound.", "SOUND needs a WAV or MIDI file; NEW is only for MOTION and LED."},
    {"Action source already defined", "FROM must come before MOTION, LED and SOUND, and once."},
    {"Expecting valid platform number (%s)", "FROM needs the model the source was made for: 210, 220 or 310."},
    {"Unable to find MWCID for %s action '%s'", "FROM without a file takes the built-in action of the script's name; that model has none of that name in KORBAS. Check the name or give the action file."},
    {"Action file '%s' imports itself through FROM", "A FROM chain leads back to this file; take the elements from another file."},
    {"Action files nested through FROM more than %d deep", "Too many files take their elements from each other through FROM; shorten the chain."},
    {"Action motion not defined", "The statement edits the motion: give MOTION (or FROM) first."},
    {"Action sound not defined", "The statement moves or repeats the sound: give SOUND (or FROM) first."},
    {"Action LED not defined", "The statement edits the LED pattern: give LED (or FROM) first."},
    {"Expecting mtn repeat count", "MTN_REPEAT needs a whole number."},
    {"Expecting sound repeat count", "SOUND_REPEAT needs a whole number."},
    {"Expecting led repeat count", "LED_REPEAT needs a whole number."},
    {"Unknown option '%s'", "The word is no option of this statement; see the options it takes (help script, help joints, help leds)."},
    {"Expecting time field", "The statement starts with a time in frames, a whole number."},
    {"Invalid target time", "Times count from frame 0; give 0 or more."},
    {"Expecting frame count", "Give the number of frames after the time."},
    {"Invalid frame count", "The frame count must be 1 or more."},
    {"Expecting servo joint identifier", "Give a joint option after the time (help joints MODEL)."},
    {"Expecting servo joint position", "Give the angle in whole degrees after the joint option."},
    {"Expecting servo joint position delta", "Give the change in whole degrees after the joint option."},
    {"Servo joint '%s' not defined in motion", "The motion has none of the option's joints; add them with MTN_SERVOADD or pick joints the model has."},
    {"Already specified target", "Give -TARGET once."},
    {"Cannot combine -TARGET and -RANGE", "Copy from one keyframe (-TARGET) or from several (-RANGE), not both."},
    {"Expecting target time", "-TARGET needs the time of the keyframe to copy from."},
    {"Already specified range", "Give -RANGE once."},
    {"Expecting range start time", "-RANGE needs two times: the first and the last keyframe to copy from."},
    {"Expecting range stop time", "-RANGE needs two times: the first and the last keyframe to copy from."},
    {"Already specified copy start time", "Give -START once."},
    {"Expecting copy start time", "-START needs a time."},
    {"Already specified copy stop time", "Give -STOP once."},
    {"Expecting copy stop time", "-STOP needs a time."},
    {"Already specified from range", "Give -FROM once."},
    {"Already specified to range", "Give -TO once."},
    {"Cannot combine -FROM/-TO with -RANGE/-TARGET or -START/-STOP", "Leave -FROM and -TO out; -START, -STOP, -TARGET and -RANGE say it all."},
    {"Missing copy start time", "MTN_COPY needs -START with the first keyframe to copy into."},
    {"Invalid range parameters", "The last time of -RANGE comes before its first; swap them."},
    {"Missing target or range to copy", "Say where to copy from with -TARGET or -RANGE."},
    {"Invalid copy start/stop time", "-STOP comes before -START; swap them."},
    {"Must specify at least one servo joint", "Name the joints to copy with joint options."},
    {"Copy start time doesn't have corresponding keyframe", "No keyframe stands at or before the -START time in some motion."},
    {"Copy stop time doesn't have corresponding keyframe", "No keyframe stands at or before the -STOP time in some motion."},
    {"Range-start doesn't have corresponding keyframe", "No keyframe stands at or before the first -RANGE time."},
    {"Range-stop doesn't have corresponding keyframe", "No keyframe stands at or before the last -RANGE time."},
    {"Range target & copy destination keyframe count differ", "The -RANGE keyframes and the -START to -STOP keyframes must be as many; adjust -STOP or the range."},
    {"Target time does not have corresponding keyframe", "No keyframe stands at or before the -TARGET time."},
    {"No matching servo joint defined in motion", "The motion has none of the joints or groups named; pick ones it has."},
    {"Expecting reflection time", "MTN_REFLECT takes a frame number, alone or after -TIME."},
    {"Invalid motion reflection time.", "The reflection time must lie between 1 and the end of the motion."},
    {"Expecting scale factor", "MTN_SCALE takes a percentage such as 150 or 75.5."},
    {"Invalid scale factor - Must be betwen 50.0 & 200.0", "Scale by 50 to 200 percent; scale twice for more."},
    {"Invalid scale factor - Scaled motion is too long", "The scaled motion would be longer than a motion can be; scale by less."},
    {"Motion servo group '%s' already defined", "Each servo group is named once, and -all stands alone."},
    {"MTN_SERVOTYPE expecting motion servo group", "Name at least one servo group."},
    {"MTN_SERVOTYPE internal error.  Servo group mismatch.", "The motions could not be made to match the groups named; check the motions' names (their first letter gives the group)."},
    {"Already specified start position", "Give -START once."},
    {"Already specified stop position", "Give -STOP once."},
    {"Already specified new name", "Give -NAME or -FULL once, not both."},
    {"Must use only alphanumeric characters (A-Z, 0-9) in action names", "Use letters and digits only (with -FULL also '_' and '#')."},
    {"Cannot specify both full name & start/stop/reverse position", "-FULL replaces the whole name; leave -START, -STOP and -REVERSE out."},
    {"Cannot specify both reverse & start/stop position", "Give -REVERSE before -START or -STOP, or leave it out."},
    {"Motion name '%s' is uneditable (use '-full' instead)", "The motion's name has not the form prefix_start#stop_name; give the whole name with -FULL."},
    {"Expecting LED identifier", "Give an LED option after the time (help leds MODEL)."},
    {"Expecting LED intensity", "Give the LED's value, 0 to 255, after the LED option."},
    {"Expecting start time", "-START needs a whole number."},
    {"Expecting stop time", "-STOP needs a whole number."},
    {"Unexpected operand '%s'", "LED_MIRROR takes only -START and -STOP."},
    {"Script saved as UTF-16 text.  Save it as ANSI or UTF-8 text.", "The editor saved the script as Unicode (UTF-16); save it again as ANSI or UTF-8."},
    {nullptr, nullptr},
};

// The order of the rows matters: the last example has no folder or scripts of its own and builds
// mine210 and mine310 from the first and third. Lists of copied files and of scripts end at a
// null. Folder names recur in the prose, the script paths and both command lines, so a rename has
// to reach all of them. Each LED pattern sets its far end first. In GREET.UAC frame 60 fixes the
// length, then green holds from 0 to 30 and blue from 30 to 60, 30 × 15.625 = 468.75 ms each;
// MTN_SCALE stretches the motion and leaves these times alone.
const WorkedExample kWorkedExamples[kWorkedExampleCount] = {
    {210, "An action for the ERS-210: a motion edited, eyes that blink, a sound",
     "The bundled motion `wave.mtn` made for the ERS-210, bowed deeper and slowed down, with a new LED "
     "pattern and the bundled sound. Make a folder `mine210` with copies of `examples/actions/wave.mtn` "
     "and `examples/actions/hello.wav`, and write beside them:",
     "mine210", {"wave.mtn", "hello.wav", nullptr},
     {{"mine210/BOW.UAC",
       "# bows, blinks both eyes and says hello\n"
       "ACTION Bow\n"
       "MOTION wave.mtn\n"
       "MTN_SET 11 -neck -30\n"
       "MTN_SCALE 150\n"
       "LED NEW\n"
       "# the end first: an LED set on at or after a pattern's end lights for one tick\n"
       "LED_SET 20 -210eye1r 0 -210eye1l 0\n"
       "LED_SET 0 -210eye1r 255 -210eye1l 255\n"
       "SOUND hello.wav\n"
       "SOUND_START +5\n"},
      {nullptr, nullptr}},
     "out210",
     "210 -REFDIR examples -OUTDIR out210 mine210",
     "action --strict --model 210 --refdir examples mine210/BOW.UAC",
     "Bow",
     "`out210` then holds the files for the memory stick; `ACTION.CFG` lists `Bow`."},
    {220, "A built-in action of the ERS-220, changed",
     "A user action with the name of a built-in action takes its place. NAME gives the name, FROM "
     "with the model alone takes the built-in action of that name from KORBAS, and the statements "
     "after it change it. In a folder `mine220`:",
     "mine220", {nullptr, nullptr, nullptr},
     {{"mine220/STAND.UAC",
       "# the built-in Stand of the ERS-220, slower, with the face lit\n"
       "NAME Stand\n"
       "FROM 220\n"
       "MTN_SCALE 150\n"
       "LED_SET 0 -220face1 255\n"
       "LED_SET 30 -220face1 0\n"},
      {nullptr, nullptr}},
     "out220",
     "220 -REFDIR examples -OUTDIR out220 mine220",
     "action --strict --model 220 --refdir examples mine220/STAND.UAC",
     "Stand",
     "`ACTION.CFG` then lists `Stand` with a user number (24001), and `ACTION.EXT` no longer lists the "
     "built-in one. `FROM Stand` or `MOTION FROM Stand` do not do this: FROM takes a model."},
    {310, "An action for the ERS-310: a motion taken from a 210 action, edited, with LEDs and a sound",
     "FROM takes the elements of an action made for another model and converts them; statements after "
     "it edit the result and add what it lacks. In a folder `mine310` with copies of "
     "`examples/actions/wave.mtn` and `examples/actions/hello.wav`:",
     "mine310", {"wave.mtn", "hello.wav", nullptr},
     {{"mine310/WAVE210.UAC",
       "# the ERS-210 motion, as it is\n"
       "ACTION Wave210\n"
       "MOTION wave.mtn\n"},
      {"mine310/GREET.UAC",
       "# the 210 wave converted, slowed down, with a green horn and a sound\n"
       "ACTION Greet\n"
       "FROM 210 WAVE210.UAC\n"
       "MTN_SET 11 -neck -20\n"
       "MTN_SCALE 120\n"
       "LED NEW\n"
       "LED_SET 60 -310blue 0\n"
       "LED_SET 0 -310green 255\n"
       "LED_SET 30 -310green 0 -310blue 255\n"
       "SOUND hello.wav\n"},
      {nullptr, nullptr}},
     "out310",
     "310 -REFDIR examples -OUTDIR out310 mine310",
     "action --strict --model 310 --refdir examples mine310/GREET.UAC",
     "Greet",
     "`WAVE210.UAC` is built too (as the ERS-210 motion, which the build converts); keep such sources "
     "in another folder when the robot should not get them."},
    {310, "A whole folder of ERS-210 actions taken to the ERS-310",
     "`-CONVERT 210 FOLDER` loads a folder of actions made for the ERS-210 and converts every motion "
     "and LED pattern while it loads. Joints and LEDs the ERS-310 lacks are dropped, and so is a "
     "motion left with no joint, with a warning. The folder `mine210` of the first example, built "
     "for the ERS-310 together with the folder `mine310` of the one before:",
     nullptr, {nullptr, nullptr, nullptr},
     {{nullptr, nullptr}},
     "out210for310",
     "310 -REFDIR examples -OUTDIR out210for310 -CONVERT 210 mine210 mine310",
     "action --strict --from 210 --model 310 --refdir examples mine210/BOW.UAC",
     "Bow",
     "`ACTION.CFG` lists `Bow` beside `Wave210` and `Greet`. The request can also go into a "
     "`#default` file of an action folder, as the line `-CONVERT 210 ../mine210`."},
};

// Neighbouring string literals are joined with nothing between them, so each piece that ends in
// mid-sentence carries its own blank; without it two words would run together. The backticks mark
// code, and one such span runs across two pieces here, from `help joints` to MODEL, so both must
// be edited as one. The same holds for the paragraphs below.
const char* const kReferenceIntroduction =
    "This is the reference of the action scripts (`*.UAC`) that the compiler `vortanex` reads, "
    "written from the tables the program itself uses. `vortanex-tool help script`, `help joints "
    "MODEL`, `help leds MODEL` and `help errors` print the same lists.";

// The two double line breaks divide this into three paragraphs: form, order and units. By the
// units, LED_SET at frame 16 falls on tick 60, which is 250 ms, and SOUND_START +5 adds 10 to the
// stored start. LED_MIRROR is the exception: its -START and -STOP are ticks already, as its
// statement row says, so 60 there means frame 16. The build checks the tick, quarter note and
// frame figures; the 256 characters of a line and the factor of two for sounds are plain text, to
// be changed by hand when the program changes.
const char* const kReferenceLanguageText =
    "A script is a text file, one statement a line: a keyword, then its words, separated by blanks. "
    "Keywords and options are read without regard to case, and `-` and `_` count as the same "
    "character (`mtn-repeat` is MTN_REPEAT). `#` starts a comment; double quotes group a word with "
    "blanks. A line keeps its first 256 characters. Save scripts as ANSI or UTF-8 text.\n\n"
    "Order: the name first; FROM, if used, before MOTION, LED and SOUND; each of these three once; "
    "editing statements after the element they edit. An error stops the script at its line (the "
    "message names the script and the line) and the action is built with what came before.\n\n"
    "Units: times of motions and of LED_SET are frames, counted from 0; a keyframe's frame number is "
    "where it stands. LED patterns count ticks, 3.75 to a frame; the patterns the program makes play "
    "120 ticks to a quarter note of 500 ms, so a frame lasts 15.625 ms, the figure `vortanex-tool "
    "dump` uses for a motion's length in milliseconds. Angles are whole degrees. "
    "SOUND_START counts two units of the stored start. Repeat counts are whole numbers.";

// The six statements named are those whose rows above take JOINT; MTN_MIRROR and MTN_SERVOTYPE
// take GROUP and so are missing from the list. Keep it in step when a statement gains or loses
// joint options. That an option is accepted does not mean that it finds a joint: when the motion
// has none of the option's joints, the script gets the message "Servo joint '%s' not defined in
// motion", whose advice points to MTN_SERVOADD.
const char* const kReferenceJointsText =
    "Joint options name the joints that MTN_SET, MTN_DELTA, MTN_COPY, MTN_SMOOTH, MTN_SERVOADD and "
    "MTN_SERVODEL act on. Every option is accepted for every model; the joints a model lacks are "
    "left out. The ranges are the joints' limits in degrees.";

// Only LED_SET is named because it is the one statement that takes LED options; LED_MIRROR has
// just its two times. Since the identifier decides, two options of different models that give the
// same identifier set the same LED. The LED_SET row states this rule as well, so change both texts
// together.
const char* const kReferenceLedsText =
    "LED_SET names LEDs by option; the options of every model are accepted, and the LED identifier "
    "they give is what counts. The LED groups are the index's chunk types of the patterns.";

const char* const kReferenceErrorsText =
    "Each message is printed as `ERROR in 'SCRIPT', line N!  MESSAGE`; `%s` and `%d` stand for the "
    "word or number the message names.";

// The tool commands of the worked examples run with --strict, so a script added there must give no
// warning either, or its check exits with 1. The LED warning explains the order of their LED_SET
// lines: were BOW.UAC to begin with the 255 at frame 0, the new pattern would still be empty and
// the eyes would light for one tick, 500 / 120 = 4.17 ms, where the zero at frame 20 set first
// gives 312.5 ms. The fourth example shows --from 210 with --model 310, the counterpart of
// -CONVERT 210 in its build command.
const char* const kReferenceExamplesText =
    "Each example is run from a folder that holds a copy of the bundled `examples` folder (with its "
    "reference package `examples/KORBAS`). `vortanex-tool action --strict` checks a script before "
    "the build: it prints the action's elements and exits with 1 when the script gave any error or "
    "warning. Besides the build's own messages it warns, as `WARNING in 'SCRIPT', line N!  MESSAGE`, "
    "of what the build takes as written but a script hardly ever means: an LED_SET that turns an LED "
    "on at or after its pattern's end (the LED then lights for one tick, about 4 ms; set the end "
    "first, with an LED_SET of value 0 at a later frame); a `#` straight after a word's last "
    "character, which starts a comment in the middle of the word (quotes keep it); words left after "
    "a statement's arguments, which are not read (`ACTION Nod Wag` names the action `Nod`); an angle "
    "outside its joint's range for the model, or one the motion format cannot hold; a repeat count "
    "below 1; a MOTION, LED or SOUND file that holds another kind of element; a group motion still "
    "holding another group's joints after MTN_SERVOTYPE; and a script that reaches no ACTION line. "
    "With `--from MODEL` it reads a script written for another model as a `-CONVERT MODEL` folder "
    "or `FROM MODEL FILE` reads it, and names what the conversion to `--model` drops. "
    "The compiler writes into a folder that exists: make it first.";
