#pragma once
// The fast reader of plain XML against expat: the libFuzzer target fuzz_xml and
// the readers' property test share it. A document is read through the XML input
// twice, once as the GPX and KML readers read it (the fast reader when the
// document is plain) and once with expat alone, each time writing down every
// event, its place ("line L, column C") and every report; the two must match.

#include <string>
#include <string_view>

namespace wms::fuzz {

// How the recording handler listens, so that both readers are tried with text
// wanted everywhere, in some elements only, and with a report that stops reading.
enum class Listening { Everything, SomeElements, ReportAtThird };

// The events and reports of one reading of the document: held in memory (as a
// KMZ archive's documents are), or written to the file `path` and read from it.
std::string XmlEventsOf(const std::string& document, bool expatOnly, Listening listening,
                        const std::string& path = "");

// "" when both readings match; else both, for the failure message.
std::string CompareXmlReaders(const std::string& document, Listening listening, const std::string& path = "");

}  // namespace wms::fuzz
