// The TextMate grammar of action scripts (*.UAC), written from the keyword and
// option tables by `make docs`, for editors that colour text by such grammars.
#pragma once

#include <string>

// The grammar as JSON text, ending in a line feed.
std::string ScriptGrammarJson();
