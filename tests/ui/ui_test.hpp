#pragma once
// Fixture of the user-interface tests: the program's resources installed, the
// clock fixed, and helpers to read the trace.

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/test_support.hpp"

namespace wms::test {

class UiTest : public ProgramTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // 14-JUN-03 16:06:00, the moment the clock shows unless a test sets another.
    static std::tm Moment(int year, int month, int day, int hour, int minute, int second);
    // Runs body with the trace on (debug.txt in the test folder) and returns the
    // lines it wrote, without the leading blank, after the first (the folder).
    std::vector<std::string> TraceOf(const std::function<void()>& body);
    // Queues a dialog action for the next ShowModalDialog.
    void onDialog(std::function<void(ScriptedBackend&)> action) { backend().dialogActions.push_back(std::move(action)); }
    // Opens a dialog with open, types text into field, and returns what the field
    // showed once the text was typed.
    std::string shownAfterTyping(const std::function<void()>& open, int field, std::string_view text);
};

}  // namespace wms::test
