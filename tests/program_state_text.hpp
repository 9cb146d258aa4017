#pragma once
// Every piece of the program's global state as text, one "name = value" line
// each, so that a test can compare the state after ResetProgramState() with the
// state a fresh process starts in (tests/fresh_state.cpp prints that one).

#include <string>
#include <vector>

namespace wms::test {

std::vector<std::string> ProgramStateText();

}  // namespace wms::test
