// The compiler's main flow: start-up, then the build phases in their fixed order.
#pragma once

// Returns the process exit code; fatal problems end the process themselves.
int RunCompiler(int argc, const char* const* argv);

// Locates KORBAS and settles BuiltinActions, ActionIndex and RequiredActions.
void LoadReferenceData();
