// Saving that fails part-way or cannot start leaves the old file whole, leaves no litter and says why.
#include "platform/AtomicFile.h"
#include "platform/BmpCodec.h"
#include "platform/PixtarnError.h"
#include "platform/PngCodec.h"
#include "platform/SystemMessage.h"
#include "platform/TextFile.h"
#include "tests/FileTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

// The first component wraps at 256, so columns 256 to 299 repeat 0 to 43; the second is the row
// and the third stays 7.
TBitmap stripedPicture() {
    TBitmap picture(300, 200);
    for (std::int32_t y = 0; y < picture.Height(); ++y)
        for (std::int32_t x = 0; x < picture.Width(); ++x)
            picture.SetPixel(x, y, RGB(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7));
    return picture;
}

// Each saver writes its own content to a path; sizes tell where a fault can strike.
struct Saver {
    const char* name;
    std::function<void(const std::string& path)> save;
    // Has to match the saver's output to the byte: a limit of bytes - 1 must fail and a limit of
    // exactly bytes must succeed.
    std::size_t bytes;
};

// The lambdas capture nothing and name the three statics directly, so the contents outlive the
// returned list and are built once.
std::vector<Saver> savers() {
    static const TBitmap picture = stripedPicture();
    // Comes to 58890 bytes: eight fixed characters in each of 5000 lines plus 18890 digits.
    // SaveTextFile has to write them unchanged, or the size would no longer be the place where the
    // fault strikes.
    static const std::string text = [] {
        std::string t;
        for (int i = 0; i < 5000; ++i)
            t += "Zeile " + std::to_string(i) + "\r\n";
        return t;
    }();
    static const std::vector<std::uint8_t> raw(70000, 0xA5);
    return {
        {"picture", [](const std::string& path) { SaveBmpFile(picture, path); }, EncodeBmp(picture).size()},
        {"PNG picture", [](const std::string& path) { SavePngFile(picture, path); }, EncodePng(picture).size()},
        {"text", [](const std::string& path) { SaveTextFile(path, text); }, text.size()},
        {"bytes", [](const std::string& path) { WriteFileAtomically(path, raw); }, raw.size()},
    };
}

// Runs code with the effective user switched to an unprivileged one, as a user without rights would run it.
class UnprivilegedScope {
public:
    static constexpr uid_t kNobody = 65534;
    // Without root there is nothing to switch, so that counts as switched; only a refused seteuid
    // gives false. Changing just the effective user leaves the process able to return to root in
    // the destructor.
    UnprivilegedScope() : FSwitched(::geteuid() != 0 || ::seteuid(kNobody) == 0) {}
    ~UnprivilegedScope() {
        if (::geteuid() != FOriginal) {
            EXPECT_EQ(::seteuid(FOriginal), 0);
        }
    }
    bool Switched() const { return FSwitched; }

private:
    // Members are initialised in the order they are declared, so this must stay above FSwitched.
    // Below it, it would record 65534 and the destructor would see nothing to restore.
    uid_t FOriginal = ::geteuid();
    bool FSwitched;
};

// Gives each test a folder of its own holding one old file, and takes back whatever the test
// switched on.
class SaveFaults : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time in separate
        // processes out of each other's folders.
        FFolder = fs::temp_directory_path() / ("pixtarn-savefaults-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(FFolder);
        FTarget = FFolder / "alt.dat";
        WriteBytes(FTarget, FOldContent);
    }
    void TearDown() override {
        // These switches belong to the class, not to one file, and would carry over into the next
        // test if an assertion or exception ended this one early.
        AtomicFile::SimulateDiskFullAfter(std::nullopt);
        AtomicFile::SimulateFlushFailure(false);
        AtomicFile::AllowUnnamedTemporaries(true);
        // The permission test leaves the folder read-only, and an ordinary user could not delete
        // entries from it in that state.
        fs::permissions(FFolder, fs::perms::owner_all);
        fs::remove_all(FFolder);
    }

    // Comparing the whole set of names catches a leftover temporary file as well as a new target
    // that should not have appeared.
    void expectOldFileWholeAndAlone() {
        EXPECT_EQ(ReadBytes(FTarget), FOldContent);
        EXPECT_EQ(NamesIn(FFolder), std::set<std::string>{"alt.dat"});
    }

    const std::string FOldContent = "Der alte Inhalt, der erhalten bleiben muss.\r\n";
    fs::path FFolder;
    fs::path FTarget;
};

} // namespace

TEST_F(SaveFaults, DiskFullPartWayKeepsTheOldFile) {
    for (const Saver& saver : savers()) {
        // Stops before the first byte, early, halfway and one byte short of the end; for the 70000
        // raw bytes that is 0, 1, 54, 35000 and 69999.
        for (const std::size_t limit :
             {std::size_t{0}, std::size_t{1}, std::size_t{54}, saver.bytes / 2, saver.bytes - 1}) {
            SCOPED_TRACE(std::string(saver.name) + " full after " + std::to_string(limit) + " bytes");
            AtomicFile::SimulateDiskFullAfter(limit);
            try {
                saver.save(FTarget.string());
                // Does not end the test, so the folder is still checked and the remaining limits
                // still run.
                ADD_FAILURE() << "the failed save was reported as success";
            } catch (const PixtarnError& error) {
                EXPECT_THAT(error.what(), HasSubstr("konnte nicht geschrieben werden"));
                EXPECT_THAT(error.what(), HasSubstr(FTarget.string()));
            }
            AtomicFile::SimulateDiskFullAfter(std::nullopt);
            expectOldFileWholeAndAlone();
        }
    }
}

// Everything was written, but the disk reports an error when the file is flushed before the rename.
TEST_F(SaveFaults, AFailingFlushKeepsTheOldFileAndIsReported) {
    for (const bool unnamed : {true, false}) {
        AtomicFile::AllowUnnamedTemporaries(unnamed);
        for (const Saver& saver : savers()) {
            // The second target does not exist beforehand; the check for "alt.dat" alone then
            // proves that the failed save did not create it.
            for (const fs::path& target : {FTarget, FFolder / "neu.dat"}) {
                SCOPED_TRACE(std::string(saver.name) + " onto " + target.filename().string() +
                             (unnamed ? " (unnamed temporary)" : " (named temporary)"));
                AtomicFile::SimulateFlushFailure(true);
                try {
                    saver.save(target.string());
                    ADD_FAILURE() << "the failed save was reported as success";
                } catch (const PixtarnError& error) {
                    EXPECT_THAT(error.what(), HasSubstr("„" + target.string() +
                                                        "“ konnte nicht geschrieben werden: " + SystemMessage(EIO)));
                }
                AtomicFile::SimulateFlushFailure(false);
                expectOldFileWholeAndAlone();
            }
        }
    }
}

TEST_F(SaveFaults, ASaveAfterAFailedOneSucceeds) {
    for (const Saver& saver : savers()) {
        SCOPED_TRACE(saver.name);
        AtomicFile::SimulateDiskFullAfter(saver.bytes / 3);
        EXPECT_THROW(saver.save(FTarget.string()), PixtarnError);
        // A limit equal to the size is the boundary that must still succeed. It also shows that
        // bytes counted during the failed save are not held against this one.
        AtomicFile::SimulateDiskFullAfter(saver.bytes);
        saver.save(FTarget.string());
        EXPECT_EQ(fs::file_size(FTarget), saver.bytes);
        EXPECT_EQ(NamesIn(FFolder), std::set<std::string>{"alt.dat"});
        WriteBytes(FTarget, FOldContent);
    }
}

TEST_F(SaveFaults, FolderWithoutWritePermissionKeepsTheOldFile) {
    // Root ignores permission bits, so the save runs as an unprivileged user when the tests run as root.
    fs::permissions(FFolder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    for (const Saver& saver : savers()) {
        SCOPED_TRACE(saver.name);
        {
            // The inner block gives the rights back before the folder is checked. GTEST_SKIP
            // returns from the test, and the destructor restores the user on that way out too.
            UnprivilegedScope unprivileged;
            if (!unprivileged.Switched())
                GTEST_SKIP() << "cannot switch to an unprivileged user";
            try {
                saver.save(FTarget.string());
                ADD_FAILURE() << "the failed save was reported as success";
            } catch (const PixtarnError& error) {
                // Replacing a file needs a new one beside it, so the message blames the folder and
                // not the old file.
                EXPECT_THAT(error.what(), HasSubstr("kann nicht ersetzt werden"));
                EXPECT_THAT(error.what(), HasSubstr("im Ordner „" + FFolder.string() + "“ keine Datei angelegt"));
                EXPECT_THAT(error.what(), HasSubstr("Zugriff verweigert"));
            }
            // A target that does not exist yet gets other wording: it cannot be created, where the
            // old file could not be replaced.
            try {
                saver.save((FFolder / "neu.dat").string());
                ADD_FAILURE() << "the failed save was reported as success";
            } catch (const PixtarnError& error) {
                EXPECT_THAT(error.what(), HasSubstr("kann nicht angelegt werden: Zugriff verweigert"));
            }
        }
        expectOldFileWholeAndAlone();
    }
}

TEST_F(SaveFaults, PlacesThatCannotTakeTheFileAreRefused) {
    fs::create_directory(FFolder / "Ordner");
    WriteBytes(FFolder / "Ordner" / "drin.txt", "x");
    struct Case {
        const char* name;
        fs::path target;
        const char* messagePart;
    };
    const std::vector<Case> cases{
        {"folder that does not exist", FFolder / "fehlt" / "neu.dat", "kann nicht angelegt werden"},
        {"folder that is a file", FTarget / "neu.dat", "kann nicht angelegt werden"},
        {"target that is a folder", FFolder / "Ordner", "ist ein Ordner"},
    };
    for (const Saver& saver : savers()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(saver.name) + " into " + c.name);
            try {
                saver.save(c.target.string());
                ADD_FAILURE() << "the failed save was reported as success";
            } catch (const PixtarnError& error) {
                EXPECT_THAT(error.what(), HasSubstr(c.messagePart));
            }
            EXPECT_EQ(ReadBytes(FTarget), FOldContent);
            // The shared check expects "alt.dat" alone and does not fit here, because this test's
            // own folder stands next to it.
            EXPECT_EQ(NamesIn(FFolder), (std::set<std::string>{"alt.dat", "Ordner"}));
            EXPECT_EQ(NamesIn(FFolder / "Ordner"), std::set<std::string>{"drin.txt"});
        }
    }
}

TEST_F(SaveFaults, TargetTurnedIntoAFolderBeforeTheRenameIsReported) {
    // The target is still a plain file at this point, so the obstacle arises only after
    // construction and has to be noticed by Commit.
    AtomicFile file(FTarget.string());
    file.Write("neu", 3);
    fs::remove(FTarget);
    fs::create_directory(FTarget);
    WriteBytes(FTarget / "drin.txt", "x");
    try {
        file.Commit();
        ADD_FAILURE() << "the failed rename was reported as success";
    } catch (const PixtarnError& error) {
        EXPECT_THAT(error.what(), HasSubstr("konnte nicht ersetzt werden"));
    }
    // The name now belongs to the folder. The AtomicFile object is still alive here, so the
    // temporary file must already be gone after the failed Commit, without waiting for the
    // destructor.
    EXPECT_EQ(NamesIn(FFolder), std::set<std::string>{"alt.dat"});
    EXPECT_EQ(NamesIn(FTarget), std::set<std::string>{"drin.txt"});
}

namespace {

mode_t modeOf(const fs::path& path) {
    // Zeroed so that a failed stat, reported by the next line, yields mode 0 and not stray memory.
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

// Sets the process's file-creation mask for a scope.
class UmaskScope {
public:
    // umask returns the old mask only while setting a new one, so a single call does both; the
    // mask holds for the whole process.
    explicit UmaskScope(mode_t mask) : FOld(::umask(mask)) {}
    ~UmaskScope() { ::umask(FOld); }

private:
    mode_t FOld;
};

} // namespace

TEST_F(SaveFaults, ANewFileFollowsTheUmaskAndASavedOverOneKeepsItsMode) {
    // With this mask a new file asked for as 0666 ends as 0644. The 0640 set below cannot come
    // from the mask, so finding it after the second save shows that the old file's mode was kept.
    const UmaskScope mask(022);
    for (const Saver& saver : savers()) {
        SCOPED_TRACE(saver.name);
        const fs::path path = FFolder / (std::string("neu-") + saver.name);
        saver.save(path.string());
        EXPECT_EQ(modeOf(path), mode_t{0644});
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        saver.save(path.string());
        EXPECT_EQ(modeOf(path), mode_t{0640});
    }
}
