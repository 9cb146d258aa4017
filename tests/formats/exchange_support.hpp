#pragma once
// What the tests of the UTF-8 formats (GPX, KML, CSV) share: reading a file made
// in the test, the progress log, and comparing tables after a round trip.

#include <string>
#include <vector>

#include "core/message_log.hpp"
#include "core/state.hpp"
#include "tests/test_support.hpp"

namespace wms::test {

class ExchangeTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        RunReporter().onLogLine = [this](std::string_view line) { log_.emplace_back(line); };
    }
    void TearDown() override {
        RunReporter().onLogLine = nullptr;
        ProgramTest::TearDown();
    }

    // Opens a file of these bytes (a new Open: the table starts empty).
    void open(std::string_view name, std::string_view bytes) {
        backend().messageBoxes.clear();
        test::CurrentDesktop().QuitRequested = false;
        log_.clear();
        openFile(writeFile(name, bytes));
    }
    void openFixture(const std::string& relativePath) {
        log_.clear();
        openFile(std::string(WMS_FIXTURES_FOLDER) + "/" + relativePath);
    }

    // The only message box shown ("" when none), its title checked.
    std::string dataError() const {
        if (backend_messages().empty()) return "";
        EXPECT_EQ(backend_messages().size(), 1u);
        EXPECT_EQ(backend_messages()[0].title, "Data Error");
        return backend_messages()[0].text;
    }

    static std::vector<PoiEntry> Table() {
        std::vector<PoiEntry> entries;
        for (int i = 1; i <= PoiCount(); ++i) entries.push_back(Poi(i));
        return entries;
    }

    // The fields a format carries, compared entry by entry.
    static void ExpectSameTexts(const std::vector<PoiEntry>& expected, bool withAltitude) {
        ASSERT_EQ(PoiCount(), static_cast<int>(expected.size()));
        for (int i = 1; i <= PoiCount(); ++i) {
            const PoiEntry& e = expected[static_cast<std::size_t>(i - 1)];
            const PoiEntry& a = Poi(i);
            EXPECT_EQ(a.longitude, e.longitude) << "entry " << i;
            EXPECT_EQ(a.latitude, e.latitude) << "entry " << i;
            EXPECT_EQ(a.name.str(), e.name.str()) << "entry " << i;
            EXPECT_EQ(a.comment.str(), e.comment.str()) << "entry " << i;
            if (withAltitude) {
                EXPECT_EQ(a.altitude, e.altitude) << "entry " << i;
            }
        }
    }

    std::vector<std::string> log_;

private:
    const std::vector<ScriptedBackend::MessageBoxRecord>& backend_messages() const {
        return const_cast<ExchangeTest*>(this)->backend().messageBoxes;
    }
};

}  // namespace wms::test
