#pragma once
// The one harness behind every reader's fuzzing and the fixture replay: an input
// is written to an in-memory file and read by the selected reader of the format
// table, from an empty table, as if the user had opened the file.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wms::fuzz {

// Installs the scripted toolkit backend, resets the program state and makes the
// in-memory input file. Call once, before the first input.
void SetUpHarness();

// Selects the reader that the format table names for extension; false (and
// nothing changed) when no reader has that extension.
bool SelectReader(std::string_view extension);

}  // namespace wms::fuzz

// The libFuzzer entry points; the replay program calls the second one itself.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
