#include <csignal>
#include <iostream>

#include "cli/convert.hpp"
#include "toolkit/temporary_files.hpp"

int main(int argc, char** argv) {
    // A closed standard output (--list into head) fails the write that meets it,
    // which ends the run with its message and exit status 3, instead of ending
    // the program by a signal in the middle of its work.
    std::signal(SIGPIPE, SIG_IGN);
    // An interrupted save leaves no temporary file behind.
    wms::InstallSaveSignalHandlers();
    return wms::RunConvert(argc, argv, std::cout, std::cerr);
}
