#pragma once
// The converter's help as data: every visible option with its value name,
// description and fixed set of values, the formats of the format table, the
// notes and the exit statuses of the help text. The build reads it (hidden
// option --help-data) to make the manual pages and the shell completion, so an
// option or a format added to the program appears in both without editing them.
//
// One record per line, fields separated by tabs (tabs and line ends inside a
// text become blanks):
//   waymarkshift-convert help data 1
//   about   <what the program does>
//   option  <names, comma-separated>  <value name, empty for a flag>  <description>  <default>  <values, |-separated>
//   read    <extension>  <description in the Open dialog>
//   write   <extension>  <description in the Save dialog>
//   note    <a paragraph of the help text's closing notes>
//   exit    <status>  <meaning>

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace wms {

// Thrown while parsing when --help-data is given; RunConvert answers it with
// WriteHelpData, as it answers --help with the help text.
struct HelpDataRequest {};

// The fixed sets of values of options whose values are checked after parsing
// (an option checked with CLI::IsMember needs no entry: its set is read from it).
using OptionValueSets = std::map<std::string, std::vector<std::string>>;

// Adds the hidden flag --help-data to app, which throws HelpDataRequest.
void AddHelpDataFlag(CLI::App& app);

void WriteHelpData(const CLI::App& app, const OptionValueSets& valueSets, std::ostream& out);

}  // namespace wms
