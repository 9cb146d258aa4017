// Prints the program's global state as a fresh process has it, before anything
// has run; the reset test compares the state after ResetProgramState() with it.

#include <iostream>

#include "tests/program_state_text.hpp"

int main() {
    for (const std::string& line : wms::test::ProgramStateText()) std::cout << line << '\n';
    return 0;
}
