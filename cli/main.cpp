#include <iostream>

#include "cli/convert.hpp"
#include "toolkit/temporary_files.hpp"

int main(int argc, char** argv) {
    // An interrupted save leaves no temporary file behind.
    wms::InstallSaveSignalHandlers();
    return wms::RunConvert(argc, argv, std::cout, std::cerr);
}
