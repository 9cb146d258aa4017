#include <iostream>

#include "cli/convert.hpp"

int main(int argc, char** argv) { return wms::RunConvert(argc, argv, std::cout, std::cerr); }
