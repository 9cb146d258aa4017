/*
 * Turns a list of arguments into the argc and argv of a command line and calls RunConvert with it,
 * on the caller's streams or on string streams whose text is returned.
 */
#include "tests/cli/convert_run.hpp"

#include <sstream>

#include "cli/convert.hpp"

namespace wms::test {

int RunConvertWith(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args{"waymarkshift-convert"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers reach into args, so args must not change from here on.
    for (auto& a : args) argv.push_back(a.data());
    return RunConvert(static_cast<int>(argv.size()), argv.data(), out, err);
}

ConvertRun Convert(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    ConvertRun run;
    run.status = RunConvertWith(arguments, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

}  // namespace wms::test
