// Entry point of the action compiler.
#include "driver/build_pipeline.h"

int main(int argc, char** argv) { return RunCompiler(argc, argv); }
