/*
 * Sets up and clears the process-wide state that the user-interface tests share: resources, clock,
 * program file and trace log. SetUp runs the base fixture first and TearDown runs it last, so the
 * state set here lies within the base's lifetime.
 */
#include "tests/ui/ui_test.hpp"

#include <memory>
#include <sstream>

#include "core/clock.hpp"
#include "core/state.hpp"
#include "core/trace.hpp"
#include "resources/program_resources.hpp"
#include "toolkit/resources.hpp"

namespace wms::test {

void UiTest::SetUp() {
    ProgramTest::SetUp();
    InstallResources(&ProgramResources());
    SetClockForTesting(Moment(2003, 6, 14, 16, 6, 0));
    SetProgramFileForTesting(RuntimeFolder() + "waymarkshift");
}

void UiTest::TearDown() {
    CloseTraceLog();
    SetProgramFileForTesting(std::nullopt);
    InstallResources(nullptr);
    ProgramTest::TearDown();
}

std::tm UiTest::Moment(int year, int month, int day, int hour, int minute, int second) {
    std::tm moment{};
    // std::tm counts years from 1900 and months from 0, so 2003 and 6 are stored as 103 and 5. The
    // weekday and day of the year stay 0.
    moment.tm_year = year - 1900;
    moment.tm_mon = month - 1;
    moment.tm_mday = day;
    moment.tm_hour = hour;
    moment.tm_min = minute;
    moment.tm_sec = second;
    return moment;
}

std::string UiTest::shownAfterTyping(const std::function<void()>& open, int field, std::string_view text) {
    // The action stays queued if open() shows no dialog, so it holds its own copies.
    auto shown = std::make_shared<std::string>();
    onDialog([shown, field, typed = std::string(text)](ScriptedBackend& b) {
        b.typeText(field, typed);
        *shown = b.fieldTexts[field];
    });
    open();
    return *shown;
}

std::vector<std::string> UiTest::TraceOf(const std::function<void()>& body) {
    std::istringstream text(traceWrittenBy(body));
    std::vector<std::string> lines;
    std::string line;
    std::getline(text, line);  // the folder
    while (std::getline(text, line)) {
        // The carriage return goes before the leading blank, so " Open\r" becomes "Open".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line.substr(1));
    }
    return lines;
}

}  // namespace wms::test
