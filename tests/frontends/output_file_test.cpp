// The output writer on its own: the name's policy (a link replaced, a folder or a pipe
// refused), a failed write that leaves the old file and no part file, the mode, long names,
// and a move from another file system.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "frontends/common/output_file.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

// Whether anything named NAME.part... is left in PATH's folder.
bool part_left(const std::string& path) {
    // At most 200 characters of the name stand before .part: for the 255-character name below, the
    // search is for 200 n's and then .part. The number has to match where the writer cuts a long
    // name, or a leftover would be missed.
    const std::string prefix = fs::path(path).filename().string().substr(0, 200) + ".part";
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) return true;
    }
    return false;
}

TEST(OutputFile, TheNamesPolicy) {
    ScratchDir dir("output_policy");
    const std::string victim = dir.write("victim", "keep");
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;   // what is under the name before
        bool written;
    };
    const std::vector<Case> cases = {
        {"nothing there", [](const std::string&) {}, true},
        {"an old file", [&](const std::string& p) { dir.write(fs::path(p).filename(), "old"); }, true},
        {"a link to a file", [&](const std::string& p) { fs::create_symlink(victim, p); }, true},
        {"a dangling link", [&](const std::string& p) { fs::create_symlink(dir.file("nowhere"), p); }, true},
        {"a link to a folder", [&](const std::string& p) { fs::create_symlink(dir.path(), p); }, true},
        {"a folder", [](const std::string& p) { fs::create_directory(p); }, false},
        {"a pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, false},
    };
    // Each case gets its own name, out0 to out6, so what one leaves behind cannot change what the
    // next finds.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("out" + std::to_string(n++));
        c.make(path);
        // symlink_status looks at the name itself and does not follow a link. The type is taken
        // before the write so that a refusal can be compared with it below.
        const fs::file_type before = fs::symlink_status(path).type();
        std::string error;
        bool ok = write_whole_file(path, "new", 3, &error);
        EXPECT_EQ(ok, c.written) << error;
        if (c.written) {
            // A plain status call would follow a surviving link to its target and pass it for a
            // regular file.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << "the name itself is the new file";
            EXPECT_EQ(read_file(path), "new");
        } else {
            EXPECT_EQ(error, "cannot write " + path + ": not a regular file");
            EXPECT_EQ(fs::symlink_status(path).type(), before) << "left as it was";
        }
        EXPECT_FALSE(part_left(path));
    }
    EXPECT_EQ(read_file(victim), "keep") << "never written through a link";
    EXPECT_TRUE(fs::is_directory(dir.path()));

    std::string error;
    EXPECT_FALSE(write_whole_file(dir.file("no/such/folder/x"), "x", 1, &error));
    EXPECT_EQ(error, "cannot write " + dir.file("no/such/folder/x") + ": No such file or directory");
    EXPECT_FALSE(write_whole_file("", "x", 1, &error));
}

// The file size limit makes a write fail part way, as a full disk would.
TEST(OutputFile, AFailedWriteLeavesTheOldFileAndNoPartFile) {
    ScratchDir dir("output_failure");
    const std::string path = dir.write("out.bin", "old contents");
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    // Only the soft limit goes down. The hard limit stays, so the process may raise the soft one
    // again without privileges.
    small.rlim_cur = 4096;
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with EFBIG instead.
    sighandler_t handler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string big(1 << 20, 'x'), error;
    OutputFile file;
    // Results go into plain variables until the limit and the handler are back: an ASSERT here
    // would leave the test at once, and the rest of the process would run under the 4096-byte
    // limit.
    bool opened = file.open(path, &error);
    bool wrote = opened && file.write(big.data(), big.size());
    // Runs only if the first write claimed success, which gives a writer that buffers a second
    // chance to report the failure.
    wrote = wrote && file.write(big.data(), big.size());
    // Commit is tried even though a write failed: it has to refuse by itself, and it supplies the
    // error text, since write takes no error argument.
    bool committed = opened && file.commit(&error);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, handler);
    ASSERT_TRUE(opened) << error;
    EXPECT_FALSE(wrote);
    EXPECT_FALSE(committed);
    EXPECT_EQ(error, "cannot write " + path + ": " + std::strerror(EFBIG));
    EXPECT_EQ(read_file(path), "old contents");
    EXPECT_FALSE(part_left(path));
}

TEST(OutputFile, NothingIsUnderTheNameUntilItIsWholeAndAbandonLeavesNothing) {
    ScratchDir dir("output_whole");
    const std::string path = dir.file("out.bin");
    OutputFile first, second;
    std::string error;
    ASSERT_TRUE(first.open(path, &error)) << error;
    ASSERT_TRUE(second.open(path, &error)) << error;
    EXPECT_NE(first.part_path(), second.part_path()) << "two writers of one name never meet";
    first.write("one", 3);
    second.write("two", 3);
    EXPECT_FALSE(fs::exists(path));
    ASSERT_TRUE(first.commit(&error)) << error;
    EXPECT_EQ(read_file(path), "one");
    second.abandon();
    EXPECT_EQ(read_file(path), "one");
    EXPECT_FALSE(part_left(path));
    EXPECT_FALSE(second.commit(&error));
}

TEST(OutputFile, TheModeIsTheOutputsUnderTheUmask) {
    ScratchDir dir("output_mode");
    // The umask belongs to the whole process, so it is put back before the first ASSERT can leave
    // the test.
    mode_t mask = umask(027);
    std::string error;
    bool shared = write_whole_file(dir.file("shared"), "x", 1, &error);
    bool own = write_whole_file(dir.file("own"), "x", 1, &error, 0600);
    umask(mask);
    ASSERT_TRUE(shared && own) << error;
    struct stat st;
    ASSERT_EQ(stat(dir.file("shared").c_str(), &st), 0);
    // The mask takes away group write and all rights of others: 0666 under 027 gives 0640. The
    // 0600 asked for below has no bits the mask would remove.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_EQ(stat(dir.file("own").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(OutputFile, ANameAsLongAsAFileNameMayBeStillHasAPartFile) {
    ScratchDir dir("output_long");
    // 255 bytes is the usual limit for one name, so a suffix would not fit; the part file needs a
    // shortened name.
    const std::string path = dir.file(std::string(255, 'n'));
    std::string error;
    ASSERT_TRUE(write_whole_file(path, "x", 1, &error)) << error;
    EXPECT_EQ(read_file(path), "x");
    EXPECT_FALSE(part_left(path));
}

TEST(OutputFile, MoveIntoPlaceFromAnotherFileSystemCopiesUnderThePolicy) {
    ScratchDir dir("output_move");
    struct stat here, shm;
    // A rename works only within one file system. Equal device numbers would mean that no copy is
    // needed, so the test is skipped then, as it is without /dev/shm.
    if (stat(dir.path().c_str(), &here) != 0 || stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev) {
        GTEST_SKIP() << "no second file system at /dev/shm";
    }
    const std::string from = "/dev/shm/glintorb-move-" + std::to_string(getpid());
    std::string error;
    ASSERT_TRUE(write_whole_file(from, "moved", 5, &error)) << error;
    const std::string victim = dir.write("victim", "keep");
    fs::create_symlink(victim, dir.file("link"));
    EXPECT_TRUE(move_into_place(from, dir.file("link"), &error)) << error;
    EXPECT_EQ(read_file(dir.file("link")), "moved");
    EXPECT_FALSE(fs::is_symlink(dir.file("link")));
    EXPECT_EQ(read_file(victim), "keep");
    fs::create_directory(dir.file("folder"));
    // The source is not written again after the first move, so this refusal has to come from what
    // is under the target name.
    EXPECT_FALSE(move_into_place(from, dir.file("folder"), &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_FALSE(part_left(dir.file("link")));
    fs::remove(from);
}

}  // namespace
