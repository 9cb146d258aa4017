// The readers of the 8-bit formats cut a text longer than its field, and say so
// once the file is read, one log line a kind: a cut is a change on the way.
#include <string>
#include <vector>

#include "core/message_log.hpp"
#include "tests/formats/binary_bytes.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using test::Byte;
using test::DoubleBytes;
using test::Int32Bytes;

const std::string kLong(200, 'x');

// A pushpins file of one pin whose second and third texts hold 120 characters each.
std::string PinsWithLongTexts() {
    auto text16 = [](std::size_t n, char c) {
        std::string bytes;
        for (std::size_t i = 0; i < n; ++i) bytes += Byte(c) + Byte(0);
        return bytes;
    };
    return std::string(12, 'h') + Int32Bytes(1) + std::string(16, 'h') + Int32Bytes(1) + Byte(0) + DoubleBytes(0.9) +
           DoubleBytes(-0.002) + Int32Bytes(0) + Int32Bytes(5) + Byte(4) + text16(4, 'n') + Byte(120) +
           text16(120, 's') + Byte(120) + text16(120, 't');
}

class TextCutsTest : public test::ProgramTest {
protected:
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        for (int k = 0; k < MessageLog().count; ++k) lines.push_back(MessageLog().lines[k].str());
        return lines;
    }
};

TEST_F(TextCutsTest, EveryCutIsSaidOnceAKind) {
    const std::string name128(128, 'n');
    const struct {
        const char* file;
        std::string bytes;
        std::vector<std::string> said;  // the log lines after the reading line
    } cases[] = {
        {"name.asc", "-1.5, 51.5, \"" + kLong + "\"\r\n-1.5, 51.5, \"" + kLong + "\", \"" + kLong + "\"\r\n",
         {"2 entries with a name or comment cut to 128 bytes"}},
        {"comment.asc", "-1.5, 51.5, \"Inn\", " + kLong + "\r\n", {"1 entries with a name or comment cut to 128 bytes"}},
        // Exactly as long as the field, or longer only by blanks: nothing is cut.
        {"fits.asc", "-1.5, 51.5, \"" + name128 + "\", \"" + name128 + "\"\r\n-1.5, 51.5, \"Inn    \"\r\n", {}},
        {"mark.mxf", "51.5, -1.5, \"" + kLong + "\", \"SHORTNAME12\", \"c\", ff0000, 23\r\n",
         {"1 entries with a name or comment cut to 128 bytes", "1 entries with an identifier cut to 10 characters"}},
        {"ident.wpt", "W IDENTIFIER12 N5130.0000 W00007.5000 14-JUN-03 16:06:00 12 Inn\r\n",
         {"1 entries with an identifier cut to 10 characters"}},
        {"walk.txt", "Waypoint\tA long waypoint name\t" + std::string(45, 'd') + "\t\tN51.50000 W0.12500\t\t\t\r\n",
         {"1 entries with an identifier cut to 10 characters", "1 entries with a description cut to 39 characters"}},
        {"pins.psp", PinsWithLongTexts(), {"1 entries with a name or comment cut to 128 bytes"}},
    };
    for (const auto& c : cases) {
        test::StartFreshRun();
        openFile(writeFile(c.file, c.bytes));
        ASSERT_TRUE(backend().messageBoxes.empty()) << c.file << ": " << backend().messageBoxes[0].text;
        std::vector<std::string> said = logLines();
        ASSERT_FALSE(said.empty()) << c.file;
        said.erase(said.begin());  // the reading line
        EXPECT_EQ(said, c.said) << c.file;
        EXPECT_EQ(DataAltered(), !c.said.empty()) << c.file;
    }
}

}  // namespace
}  // namespace wms
