#pragma once
// waymarkshift-convert run in this process with its output captured, and a
// fresh folder for the files of each test.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace wms::test {

struct ConvertRun {
    int status = -1;
    std::string out, err;
};

// Runs the converter on arguments (the program's name is put in front), writing
// to out and err; returns its exit status.
int RunConvertWith(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
// The same run with both streams captured.
ConvertRun Convert(const std::vector<std::string>& arguments);

// A fresh folder for each test, removed afterwards.
class ConvertFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // Writes bytes to a file in the folder and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;
    // A whole file as bytes ("" when missing).
    static std::string read(const std::string& file);

private:
    std::filesystem::path dir_;
};

}  // namespace wms::test
