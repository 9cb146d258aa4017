// Saving over a file the user may not write: refused as other tools refuse it,
// the file untouched. Run as another user where the machine allows it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/convert.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

// Sets up a world-writable folder with a small input file, and offers two ways to run the
// converter on it: as a separate process under the user nobody, or inside the test process. The
// tests pick by the effective user and skip where their case cannot be built.
class PermissionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder everyone may write in, so that only the file's own permission can refuse.
        std::filesystem::permissions(folder_.path(), std::filesystem::perms::all);
        input_ = path("in.asc");
        std::ofstream(input_) << "-1.5, 51.5, \"Mill\"\n";
        // Others need read access, or the run as nobody would fail on the input before it came to
        // the output.
        std::filesystem::permissions(input_, std::filesystem::perms::owner_all | std::filesystem::perms::others_read |
                                                 std::filesystem::perms::group_read);
    }
    std::string path(const char* name) const { return folder_.pathIn(name); }

    // Runs the converter as the user nobody; the exit status, or -1 when that
    // cannot be done here.
    int convertAsNobody(const std::string& output, std::string& errors) const {
        // The shell opens this file for the redirection before setpriv changes the user, so it
        // belongs to the user running the tests.
        const std::string err = path("err.txt");
        const std::string command = "setpriv --reuid=nobody --regid=nogroup --clear-groups '" + test::RuntimeFolder() +
                                    "waymarkshift-convert' '" + input_ + "' '" + output + "' >/dev/null 2>'" + err +
                                    "'";
        const int status = std::system(command.c_str());
        errors = test::ReadWholeFile(err);
        // std::system returns a wait status, from which the exit code has to be extracted before
        // it can be compared with the converter's constants.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Runs the converter in this process, as the user running the tests.
    int convertHere(const std::string& output, std::ostream& err) const {
        std::vector<std::string> args{"waymarkshift-convert", input_, output};
        std::vector<char*> argv;
        // The pointers go into the strings of args, which must not grow or change after this.
        for (auto& a : args) argv.push_back(a.data());
        std::ostringstream out;
        return RunConvert(static_cast<int>(argv.size()), argv.data(), out, err);
    }

    static bool CanRunAsNobody() {
        // Changing the user takes root. The check for it comes first, so no shell is started for
        // an ordinary user.
        return ::geteuid() == 0 && std::system("command -v setpriv >/dev/null && id nobody >/dev/null 2>&1") == 0;
    }

    test::TestFolder folder_;
    std::string input_;
};

// The mode is set after writing, since it may forbid writing, and setting it explicitly makes it
// independent of the umask. The text "earlier" lets a test tell whether the contents were
// replaced.
void MakeFile(const std::string& path, std::filesystem::perms perms) {
    std::ofstream(path) << "earlier";
    std::filesystem::permissions(path, perms);
}

TEST_F(PermissionTest, AFileOfAnotherUserIsNotReplaced) {
    if (!CanRunAsNobody()) GTEST_SKIP() << "needs root and setpriv to run the converter as the user nobody";
    using std::filesystem::perms;
    // Two ways to lack write permission: a file of root with mode 0644, which gives nobody read
    // access alone, and a file that nobody owns but whose mode 0444 has no write bit.
    const struct {
        const char* name;
        perms mode;
        bool ownedByNobody;
    } cases[] = {
        {"root-owned.asc", perms::owner_read | perms::owner_write | perms::group_read | perms::others_read, false},
        {"read-only.asc", perms::owner_read | perms::group_read | perms::others_read, true},
    };
    for (const auto& c : cases) {
        const std::string output = path(c.name);
        MakeFile(output, c.mode);
        struct stat before {};
        if (c.ownedByNobody) {
            ASSERT_EQ(std::system(("chown nobody '" + output + "'").c_str()), 0);
        }
        // Taken after the change of owner, so that it is the state the converter finds.
        ASSERT_EQ(::stat(output.c_str(), &before), 0);
        std::string errors;
        EXPECT_EQ(convertAsNobody(output, errors), kConvertFileError) << c.name;
        EXPECT_NE(errors.find("File Error: Cannot replace " + output + "\nPermission denied"), std::string::npos)
            << errors;
        struct stat after {};
        ASSERT_EQ(::stat(output.c_str(), &after), 0);
        EXPECT_EQ(test::ReadWholeFile(output), "earlier");
        EXPECT_EQ(after.st_uid, before.st_uid);
        // An equal inode shows that the file itself is still there. A new file with the same
        // contents moved into its place would normally have another one.
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
}

TEST_F(PermissionTest, ARootUserReplacesAReadOnlyFileAsCopyDoes) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may write a read-only file";
    using std::filesystem::perms;
    const std::string output = path("read-only.asc");
    MakeFile(output, perms::owner_read | perms::group_read | perms::others_read);
    // Gives the file an owner other than the user running the test; otherwise a replacement newly
    // created by root could not be told from one that kept the owner.
    ASSERT_EQ(std::system(("chown nobody '" + output + "'").c_str()), 0);
    std::ostringstream err;
    EXPECT_EQ(convertHere(output, err), kConvertDone) << err.str();
    EXPECT_NE(test::ReadWholeFile(output).find("\"Mill\""), std::string::npos);
    // The replacement keeps the file's mode and owner.
    struct stat after {};
    ASSERT_EQ(::stat(output.c_str(), &after), 0);
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky,
    // so 0444 also means that none of those three is set.
    EXPECT_EQ(after.st_mode & 07777, 0444u);
    EXPECT_EQ(std::filesystem::status(output).permissions(), perms::owner_read | perms::group_read | perms::others_read);
    // Root has the id 0, so any other id means the owner did not become root.
    EXPECT_NE(after.st_uid, 0u);
}

// The counterpart for a run without root: the user owns both the file and the folder, and the
// missing write bit alone must lead to the refusal.
TEST_F(PermissionTest, AReadOnlyFileOfOurOwnIsNotReplacedByAnOrdinaryUser) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write a read-only file; run as nobody in AFileOfAnotherUserIsNotReplaced";
    using std::filesystem::perms;
    const std::string output = path("read-only.asc");
    MakeFile(output, perms::owner_read | perms::group_read | perms::others_read);
    std::ostringstream err;
    EXPECT_EQ(convertHere(output, err), kConvertFileError);
    EXPECT_NE(err.str().find("Permission denied"), std::string::npos) << err.str();
    EXPECT_EQ(test::ReadWholeFile(output), "earlier");
}

}  // namespace
}  // namespace wms
