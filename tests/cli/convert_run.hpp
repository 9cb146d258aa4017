#pragma once
// waymarkshift-convert run in this process with its output captured, and a
// fresh folder for the files of each test.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/test_support.hpp"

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
    std::string path(const std::string& name) const { return folder_.pathIn(name); }
    // Writes bytes to a file in the folder and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const { return folder_.write(name, bytes); }
    // A whole file as bytes ("" when missing).
    static std::string read(const std::string& file) { return ReadWholeFile(file); }

private:
    TestFolder folder_;
};

}  // namespace wms::test
