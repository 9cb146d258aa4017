// The libFuzzer target of the XML input: each input is read as a document by
// the GPX and KML readers' XML input and by expat alone, and the events, their
// places and the reports must match (see fuzz/xml_check.hpp). The first byte
// chooses how the recording handler listens. A difference is printed and aborts
// the run.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/xml_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using wms::fuzz::Listening;
    if (size == 0) return 0;
    const auto listening = static_cast<Listening>(data[0] % 3);
    const std::string document(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string difference = wms::fuzz::CompareXmlReaders(document, listening);
    if (!difference.empty()) {
        std::fprintf(stderr, "XML readers differ:\n%s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
