// Entry point of the action compiler.
#include "action/action_import.h"
#include "catalogue/action_lists.h"
#include "driver/build_pipeline.h"

int main(int argc, char** argv) {
  LookupBuiltinNumber = LookupActionNumber;
  return RunCompiler(argc, argv);
}
