#include "tests/cli/convert_run.hpp"

#include <fstream>
#include <sstream>

#include "cli/convert.hpp"

namespace wms::test {

int RunConvertWith(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args{"waymarkshift-convert"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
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

void ConvertFolderTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("wms-cli-") + info->test_suite_name() + "." + info->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    dir_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
}

void ConvertFolderTest::TearDown() { std::filesystem::remove_all(dir_); }

std::string ConvertFolderTest::write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
}

std::string ConvertFolderTest::read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace wms::test
