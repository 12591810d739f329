// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// The settings file as a hostile or unusual file system presents it: links,
// other users' files, directories the host cannot write, nodes that are not
// files, killed writers and paths too long to keep. Cases that need another
// user run as root only (CI runs as root) and are skipped otherwise.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "DspLib.h"
#include "Memory.h"
#include "TempSettings.h"

namespace {

constexpr uid_t kOtherUser = 4242;
constexpr gid_t kOtherGroup = 4343;
constexpr uid_t kNobody = 65534;

std::string inDir(const std::string& name) {
    return TempSettings::directory() + "/" + name;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::set<std::string> namesIn(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

struct stat lstatOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// The defaults as writeFile() prints them, taken from a write to a scratch path.
std::string defaultContent() {
    const std::string scratch = inDir("defaults.ini");
    Memory::setFilePath(scratch.c_str());
    EXPECT_TRUE(Memory::getInstance()->writeFile());
    Memory::setFilePath(TempSettings::filePath().c_str());
    const std::string text = readText(scratch);
    std::filesystem::remove(scratch);
    return text;
}

// Runs body in a child process and returns its exit status (-signal when killed).
int inChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) _exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

bool runningAsRoot() {
    return ::geteuid() == 0;
}

struct LinkCase {
    const char* name;
    // Link path -> what it points at; the last link is the settings path.
    std::vector<std::pair<const char*, const char*>> links;
    const char* target;       // the regular file that must receive the settings
    bool targetExistsBefore;  // false: a dangling link, whose target is created
};

class SettingsLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(SettingsLinks, WriteReplacesTheFileTheLinkNamesAndKeepsTheLink) {
    const LinkCase& c = GetParam();
    std::filesystem::create_directory(inDir("real"));
    if (c.targetExistsBefore) writeText(inDir(c.target), "Split0=12\n");
    for (const auto& [link, pointee] : c.links)  // relative to the link's directory
        ASSERT_EQ(::symlink(pointee, inDir(link).c_str()), 0) << link;
    const std::string settings = inDir(c.links.back().first);
    Memory::setFilePath(settings.c_str());
    ASSERT_TRUE(Memory::getInstance()->writeFile()) << std::strerror(Memory::getLastWriteError());

    for (const auto& link : c.links) EXPECT_TRUE(S_ISLNK(lstatOf(inDir(link.first)).st_mode));
    EXPECT_TRUE(S_ISREG(lstatOf(inDir(c.target)).st_mode));
    Memory::setFilePath(TempSettings::filePath().c_str());
    EXPECT_EQ(readText(settings), defaultContent());
    EXPECT_EQ(namesIn(inDir("real")), std::set<std::string>{"wrenconfig.ini"});
}

INSTANTIATE_TEST_SUITE_P(
    Links, SettingsLinks,
    ::testing::Values(
        LinkCase{
            "relative", {{"settings.ini", "real/wrenconfig.ini"}}, "real/wrenconfig.ini", true},
        LinkCase{"chain",
                 {{"hop.ini", "real/wrenconfig.ini"}, {"settings.ini", "hop.ini"}},
                 "real/wrenconfig.ini",
                 true},
        LinkCase{
            "dangling", {{"settings.ini", "real/wrenconfig.ini"}}, "real/wrenconfig.ini", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsFileSafety, AbsoluteLinkIsFollowedToo) {
    const std::string target = inDir("target.ini");
    writeText(target, "Split0=12\n");
    ASSERT_EQ(::symlink(target.c_str(), inDir("settings.ini").c_str()), 0);
    Memory::setFilePath(inDir("settings.ini").c_str());
    ASSERT_TRUE(Memory::getInstance()->writeFile());
    EXPECT_TRUE(S_ISLNK(lstatOf(inDir("settings.ini")).st_mode));
    EXPECT_NE(readText(target).find("EventEnable=1\n"), std::string::npos);
}

// As the kernel's protected_symlinks: in a world-writable sticky directory
// only the caller's own links and the directory owner's are followed.
TEST(SettingsFileSafety, AnotherUsersLinkInAStickyDirectoryIsNotFollowed) {
    if (!runningAsRoot()) {
        GTEST_SKIP() << "needs root to own a link as another user";
    }
    const std::string sticky = inDir("shared");
    std::filesystem::create_directory(sticky);
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    const std::string victim = inDir("victim.ini");
    writeText(victim, "Split0=12\n");
    const std::string planted = sticky + "/wrenconfig.ini";
    ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
    ASSERT_EQ(::lchown(planted.c_str(), kOtherUser, kOtherGroup), 0);

    Memory::setFilePath(planted.c_str());
    EXPECT_FALSE(Memory::getInstance()->writeFile());
    EXPECT_EQ(Memory::getLastWriteError(), EACCES);
    EXPECT_EQ(readText(victim), "Split0=12\n");
    EXPECT_TRUE(S_ISLNK(lstatOf(planted).st_mode));

    // The caller's own link in the same directory is followed.
    ASSERT_EQ(::lchown(planted.c_str(), 0, 0), 0);
    EXPECT_TRUE(Memory::getInstance()->writeFile());
    EXPECT_NE(readText(victim), "Split0=12\n");
}

struct NodeCase {
    const char* name;
    std::function<bool(const std::string&)> make;  // creates the node at the path
    bool needsRoot;
    int error;
};

class SettingsNodes : public ::testing::TestWithParam<NodeCase> {};

// Neither the reader nor the writer touches what is not a regular file: the
// reader refuses at once instead of blocking on a FIFO or streaming a device
// forever, the writer leaves the node in place.
TEST_P(SettingsNodes, AreRefusedByReaderAndWriterAndStayAsTheyWere) {
    const NodeCase& c = GetParam();
    if (c.needsRoot && !runningAsRoot()) {
        GTEST_SKIP() << "needs root to create a device node";
    }
    const std::string node = inDir("node");
    ASSERT_TRUE(c.make(node)) << std::strerror(errno);
    const mode_t type = lstatOf(node).st_mode & S_IFMT;
    for (const std::string& path : {node, inDir("link-to-node")}) {
        if (path != node) {
            ASSERT_EQ(::symlink(node.c_str(), path.c_str()), 0);
        }
        Memory::setFilePath(path.c_str());
        EXPECT_FALSE(Memory::getInstance()->readFile()) << path;
        EXPECT_FALSE(Memory::getInstance()->writeFile()) << path;
        EXPECT_EQ(Memory::getLastWriteError(), c.error) << path;
        EXPECT_EQ(lstatOf(node).st_mode & S_IFMT, type);
    }
    EXPECT_EQ(namesIn(TempSettings::directory()), (std::set<std::string>{"link-to-node", "node"}));
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, SettingsNodes,
    ::testing::Values(NodeCase{"fifo",
                               [](const std::string& p) { return ::mkfifo(p.c_str(), 0666) == 0; },
                               false, EINVAL},
                      NodeCase{"directory",
                               [](const std::string& p) { return ::mkdir(p.c_str(), 0755) == 0; },
                               false, EISDIR},
                      NodeCase{"zero_device",
                               [](const std::string& p) {
                                   return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
                               },
                               true, EINVAL},
                      NodeCase{"urandom_device",
                               [](const std::string& p) {
                                   return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 9)) == 0;
                               },
                               true, EINVAL}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsFileSafety, SystemDevicesAreNotReadAsSettings) {
    for (const char* device : {"/dev/zero", "/dev/urandom"}) {
        Memory::setFilePath(device);
        EXPECT_FALSE(Memory::getInstance()->readFile()) << device;
    }
}

TEST(SettingsFileSafety, FacadeStartsWithAFifoAsSettingsFile) {
    const std::string fifo = inDir("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    Memory::setFilePath(fifo.c_str());
    DspLib::getInstance();  // used to block for ever in the open
    EXPECT_EQ(Memory::getInstance()->Split0, 20);
    EXPECT_TRUE(S_ISFIFO(lstatOf(fifo).st_mode));
}

TEST(SettingsFileSafety, OnlyTheFirst64KiBAreRead) {
    const std::string filler(64 * 1024 - 10, '\n');
    writeText(TempSettings::filePath(), "Split1=30\n" + filler + "Split0=12\n");
    Memory* memory = Memory::getInstance();
    ASSERT_TRUE(memory->readFile());
    EXPECT_EQ(memory->Split1, 30);
    EXPECT_EQ(memory->Split0, 20);  // beyond the limit: not read
}

TEST(SettingsFileSafety, OwnerGroupAndPermissionBitsAreKeptWithoutSetIdBits) {
    writeText(TempSettings::filePath(), "Split0=12\n");
    const bool root = runningAsRoot();
    if (root) {
        ASSERT_EQ(::chown(TempSettings::filePath().c_str(), kOtherUser, kOtherGroup), 0);
    }
    ASSERT_EQ(::chmod(TempSettings::filePath().c_str(), root ? 06750 : 04750), 0);
    ASSERT_TRUE(Memory::getInstance()->writeFile());
    const struct stat info = lstatOf(TempSettings::filePath());
    EXPECT_EQ(info.st_mode & 07777, 0750u);
    if (root) {
        EXPECT_EQ(info.st_uid, kOtherUser);
        EXPECT_EQ(info.st_gid, kOtherGroup);
    }
    EXPECT_EQ(readText(TempSettings::filePath()), defaultContent());
}

TEST(SettingsFileSafety, NewFileGetsMode0644) {
    ASSERT_TRUE(Memory::getInstance()->writeFile());
    EXPECT_EQ(lstatOf(TempSettings::filePath()).st_mode & 07777, 0644u);
}

// A writer killed in the middle of writing (here by the file-size limit's
// signal, at a known point) leaves the old file and nothing else.
TEST(SettingsFileSafety, KilledWritersLeaveNoTemporaryFiles) {
    writeText(TempSettings::filePath(), "Split0=12\n");
    for (int round = 0; round < 20; ++round) {
        const int status = inChild([] {
            rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            rlimit limit{100, 100};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, SIG_DFL);
            Memory::getInstance()->writeFile();
            return 0;
        });
        ASSERT_EQ(status, -SIGXFSZ) << "round " << round;
    }
    EXPECT_EQ(readText(TempSettings::filePath()), "Split0=12\n");
    EXPECT_EQ(namesIn(TempSettings::directory()), std::set<std::string>{"wrenconfig.ini"});
}

// Runs writeFile() in a child that cannot create files in the settings
// directory: as root the child becomes nobody, which owns the file but not
// the directory; otherwise the directory is made read-only. Returns the
// child's result: 0 written, 1 refused.
int writeWithoutDirectoryAccess(bool fileSizeLimit) {
    const std::string dir = TempSettings::directory();
    if (runningAsRoot()) {
        EXPECT_EQ(::chmod(dir.c_str(), 0755), 0);
        EXPECT_EQ(::chown(TempSettings::filePath().c_str(), kNobody, kNobody), 0);
    } else {
        EXPECT_EQ(::chmod(dir.c_str(), 0555), 0);
    }
    const int status = inChild([fileSizeLimit] {
        if (runningAsRoot() && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) return 3;
        if (fileSizeLimit) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{100, 100};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        return Memory::getInstance()->writeFile() ? 0 : 1;
    });
    ::chmod(dir.c_str(), 0700);
    return status;
}

TEST(SettingsFileSafety, FileInADirectoryTheHostCannotWriteIsRewrittenInPlace) {
    writeText(TempSettings::filePath(), "Split0=12\nSplit1=9\nThreshold=7\n");
    ASSERT_EQ(::chmod(TempSettings::filePath().c_str(), 0640), 0);
    const struct stat before = lstatOf(TempSettings::filePath());
    ASSERT_EQ(writeWithoutDirectoryAccess(false), 0);
    const struct stat after = lstatOf(TempSettings::filePath());
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, runningAsRoot() ? kNobody : before.st_uid);
    EXPECT_EQ(readText(TempSettings::filePath()), defaultContent());
    EXPECT_EQ(namesIn(TempSettings::directory()), std::set<std::string>{"wrenconfig.ini"});
}

TEST(SettingsFileSafety, InPlaceRewriteThatRunsOutOfSpaceKeepsTheOldContent) {
    writeText(TempSettings::filePath(), "Split0=12\n");
    ASSERT_EQ(writeWithoutDirectoryAccess(true), 1);
    EXPECT_EQ(readText(TempSettings::filePath()), "Split0=12\n");
}

// A writer that may change another user's file but not give a new file that
// user as owner rewrites it in place, so the owner stays.
TEST(SettingsFileSafety, AnotherUsersWritableFileKeepsItsOwner) {
    if (!runningAsRoot()) {
        GTEST_SKIP() << "needs root to own the file as another user";
    }
    const std::string dir = TempSettings::directory();
    writeText(TempSettings::filePath(), "Split0=12\n");
    ASSERT_EQ(::chown(TempSettings::filePath().c_str(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(::chmod(TempSettings::filePath().c_str(), 0666), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    const ino_t inode = lstatOf(TempSettings::filePath()).st_ino;
    const int status = inChild([] {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 3;
        return Memory::getInstance()->writeFile() ? 0 : 1;
    });
    ::chmod(dir.c_str(), 0700);
    ASSERT_EQ(status, 0);
    const struct stat after = lstatOf(TempSettings::filePath());
    EXPECT_EQ(after.st_uid, kOtherUser);
    EXPECT_EQ(after.st_gid, kOtherGroup);
    EXPECT_EQ(after.st_ino, inode);
    EXPECT_EQ(readText(TempSettings::filePath()), defaultContent());
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"wrenconfig.ini"});
}

// A path the store cannot keep is refused rather than replaced by another
// file (the system one), which the host never named.
TEST(SettingsFileSafety, OverlongPathIsRefusedNotReplacedByTheSystemFile) {
    const std::string longest(4095, 'a');
    Memory::setFilePath(longest.c_str());
    EXPECT_STREQ(Memory::getFilePath(), longest.c_str());

    const std::string tooLong(4096, 'a');
    Memory::setFilePath(tooLong.c_str());
    EXPECT_STREQ(Memory::getFilePath(), "");
    Memory* memory = Memory::getInstance();
    EXPECT_FALSE(memory->readFile());
    EXPECT_FALSE(memory->writeFile());
    EXPECT_EQ(Memory::getLastWriteError(), ENAMETOOLONG);

    Memory::setFilePath(TempSettings::filePath().c_str());
    EXPECT_TRUE(memory->writeFile());
    EXPECT_STREQ(Memory::getFilePath(), TempSettings::filePath().c_str());
}

}  // namespace
