// The compiler's main flow: start-up, then the build phases in their fixed order.
#pragma once

// Returns the process exit code; fatal problems end the process themselves.
int RunCompiler(int argc, const char* const* argv);

// Locates KORBAS and settles BuiltinActions, ActionIndex and RequiredActions.
void LoadReferenceData();
// The phases after start-up, through "Done!\n\n"; returns the exit code.
int RunBuild();
// The package's own <model>\*.UAC and *.ACT actions, numbered from 29001.
void CustomizeSystemActions(const char* model);
// Converts the actions whose motions were made for another model.
void ConvertUserActions();
// Imports each required action no user or built-in action provides; a required
// action no model lists ends the run once all are reported.
void ImportRequiredActions();
// The archives, the index (and its CSV form) and the two action lists.
void GenerateOutputFiles();
