// Entry point of the inspection tool.
#include "driver/tool.h"

int main(int argc, char** argv) { return RunTool(argc, argv); }
