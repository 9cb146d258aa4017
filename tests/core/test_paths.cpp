// Path operations: extension, folder and shortened display form.
#include <gtest/gtest.h>

#include <string>

#include "core/paths.hpp"

namespace wms {
namespace {

// Checks three path operations by value: splitting off the extension, taking the folder, and
// shortening for display. Each takes a path as text and returns its result, so the tests share no
// state and can run in any order. Both separators, slash and backslash, are covered throughout.
TEST(Paths, SplitExtensionUsesTheLastDotOfTheNameAndThreeLoweredCharacters) {
    struct Case {
        const char* path;
        const char* stem;
        const char* extension;
    } cases[] = {
        {"D:\\Maps\\PUBS.OV2", "D:\\Maps\\PUBS.", "ov2"},
        {"/home/me/pubs.Ov2", "/home/me/pubs.", "ov2"},
        {"/data/data.backup.asc", "/data/data.backup.", "asc"},
        {"/data/pubs.ov21", "/data/pubs.", "ov2"},
        // Only the file's own name has an extension: no dot there, no extension.
        {"D:\\notes", "", ""},
        {"notes", "", ""},
        {"ov2table", "", ""},
        {"maps.ov2/london", "", ""},
        {"D:\\maps.ov2\\london", "", ""},
        {"maps.ov2/london.asc", "maps.ov2/london.", "asc"},
        {"a.b", "a.", "b"},
        {"pubs.", "pubs.", ""},
        {"/x/PUBS.ÄSC", "/x/PUBS.", "\xc3\x84s"},
    };
    for (const auto& c : cases) {
        // The extension is cut to three bytes, not three letters: in "ÄSC" the Ä takes two bytes
        // in UTF-8, so only the S still fits, and only that S is lowered.
        const SplitPath split = SplitExtension(c.path);
        EXPECT_EQ(split.stem.str(), c.stem) << c.path;
        EXPECT_EQ(split.extension.str(), c.extension) << c.path;
    }
}

// Because the separator stays, a file name can be appended directly; a bare name gives an empty
// folder.
TEST(Paths, FolderOfPathKeepsTheSeparator) {
    EXPECT_EQ(FolderOfPath("D:\\Maps\\pubs.ov2").str(), "D:\\Maps\\");
    EXPECT_EQ(FolderOfPath("/usr/local/bin/waymarkshift").str(), "/usr/local/bin/");
    EXPECT_EQ(FolderOfPath("pubs.ov2").str(), "");
    EXPECT_EQ(FolderOfPath("/pubs.ov2").str(), "/");
}

TEST(Paths, ShortenPathDrivePaths) {
    // 39 letters plus ".ov2" make a 43-character name, and the 8 characters of the folder bring
    // the path to 51. Shortened, "D:\...\" takes 7, which lands exactly on the limit of 50.
    const std::string fileName43(39, 'n');
    const std::string path51 = "D:\\Maps\\" + fileName43 + ".ov2";
    ASSERT_EQ(path51.size(), 51u);
    EXPECT_EQ(ShortenPath(path51, 50).str(), "D:\\...\\" + fileName43 + ".ov2");
    EXPECT_EQ(ShortenPath(path51, 50).str().size(), 50u);

    // A path of exactly the limit is returned unchanged.
    const std::string path50 = path51.substr(0, 50);
    EXPECT_EQ(ShortenPath(path50, 50).str(), path50);

    const std::string long65 = "D:\\Documents and Settings\\Owner\\My Documents\\Maps\\London\\pubs.ov2";
    ASSERT_EQ(long65.size(), 65u);
    // Only the leading folder goes: 22 characters become 3 dots, so 65 shrinks to 46.
    EXPECT_EQ(ShortenPath(long65, 50).str(), "D:\\...\\Owner\\My Documents\\Maps\\London\\pubs.ov2");

    const std::string name60(60, 'f');
    // A name longer than the limit loses its folder but is itself never cut.
    EXPECT_EQ(ShortenPath("D:\\" + name60, 50).str(), name60);
}

TEST(Paths, ShortenPathPosixAndOddPaths) {
    EXPECT_EQ(ShortenPath("/home/someone/Documents/Navigation/POI files/London/pubs.ov2", 50).str(),
              "/.../Documents/Navigation/POI files/London/pubs.ov2");
    EXPECT_EQ(ShortenPath("/short/pubs.ov2", 50).str(), "/short/pubs.ov2");
    const std::string name60(60, 'f');
    EXPECT_EQ(ShortenPath("/" + name60, 50).str(), name60);
    // Network and relative paths, and runs of separators, still end.
    const std::string unc = "\\\\server\\share\\" + std::string(30, 'a') + "\\" + std::string(30, 'b') + "\\x.ov2";
    EXPECT_LE(ShortenPath(unc, 50).str().size(), 50u);
    const std::string relative = "Maps/" + std::string(40, 'c') + "/" + std::string(20, 'd') + ".ov2";
    // Dropping "Maps" alone would still leave 69 characters, so the next folder goes too.
    EXPECT_EQ(ShortenPath(relative, 50).str(), ".../" + std::string(20, 'd') + ".ov2");
    EXPECT_LE(ShortenPath("/" + std::string(70, '/') + "x", 50).str().size(), 50u);
}

}  // namespace
}  // namespace wms
