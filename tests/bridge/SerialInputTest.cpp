// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// FrameReader on a pseudo-terminal, the kernel tty a serial touch frame
// shows up as: raw bytes (those a cooked tty acts on included), no echo, the
// serial settings put back afterwards, and a hang-up that is waited out in a
// process of its own session, as a service runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FrameReader.h"
#include "TempSettings.h"

using wren::tools::FrameReader;

namespace {

// A pty pair; the slave stays open here too, so the pair lives until the test ends it.
struct Pty {
    int master = -1;
    int slave = -1;
    std::string path;

    Pty() {
        char name[128] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
    }
    ~Pty() { closeAll(); }
    void closeAll() {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
        master = slave = -1;
    }
    bool write(const std::vector<unsigned char>& bytes) const {
        return ::write(master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
};

// Frames whose bytes include everything a tty in its default mode acts on:
// end of file, quit and interrupt, XON/XOFF, CR and LF, erase, kill.
std::vector<unsigned char> awkwardFrames(int frames, int size) {
    const unsigned char awkward[] = {0x04, 0x1c, 0x03, 0x11, 0x13, 0x0d,
                                     0x0a, 0x7f, 0x15, 0x1a, 0xff, 0x00};
    std::vector<unsigned char> bytes;
    for (int f = 0; f < frames; ++f)
        for (int i = 0; i < size; ++i)
            bytes.push_back(i < static_cast<int>(sizeof awkward)
                                ? awkward[(i + f) % sizeof awkward]
                                : static_cast<unsigned char>(i * 37 + f));
    return bytes;
}

FrameReader::Options rawOptions() {
    FrameReader::Options options;
    options.resync = FrameReader::Resync::Off;  // these frames have no steady background
    return options;
}

TEST(SerialInput, EveryByteArrivesRawWithoutEcho) {
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    FrameReader reader;
    reader.setOptions(rawOptions());
    std::string error;
    ASSERT_TRUE(reader.open(pty.path, 32, &error)) << error;
    EXPECT_TRUE(reader.isTty());
    const std::vector<unsigned char> sent = awkwardFrames(6, 32);
    ASSERT_TRUE(pty.write(sent));

    std::vector<unsigned char> got;
    std::vector<unsigned char> frame(32);
    for (int f = 0; f < 6; ++f) {
        ASSERT_EQ(reader.next(frame.data(), &error), FrameReader::Status::Frame) << error;
        got.insert(got.end(), frame.begin(), frame.end());
    }
    EXPECT_EQ(got, sent);
    // Nothing came back to the frame's side.
    ::fcntl(pty.master, F_SETFL, O_NONBLOCK);
    unsigned char echoed[64];
    EXPECT_LT(::read(pty.master, echoed, sizeof echoed), 1);
}

TEST(SerialInput, SpeedAndFramingAreSetAndTheOldSettingsPutBack) {
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.slave, &before), 0);
    struct Case {
        int baud;
        char parity;
        int stopBits;
        speed_t speed;
        tcflag_t set;
    };
    for (const Case& c :
         {Case{115200, 'n', 1, B115200, 0}, Case{9600, 'e', 2, B9600, PARENB | CSTOPB},
          Case{921600, 'o', 1, B921600, PARENB | PARODD}}) {
        SCOPED_TRACE(c.baud);
        {
            FrameReader::Options options = rawOptions();
            options.serial.baud = c.baud;
            options.serial.parity = c.parity;
            options.serial.stopBits = c.stopBits;
            FrameReader reader;
            reader.setOptions(options);
            std::string error;
            ASSERT_TRUE(reader.open(pty.path, 16, &error)) << error;
            termios during{};
            ASSERT_EQ(::tcgetattr(pty.slave, &during), 0);
            EXPECT_EQ(::cfgetispeed(&during), c.speed);
            // A pty keeps no parity-enable bit (it never has parity errors);
            // the UART test in the VM checks that one.
            EXPECT_EQ(during.c_cflag & (PARODD | CSTOPB), c.set & ~static_cast<tcflag_t>(PARENB));
            EXPECT_EQ(during.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
            EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
            EXPECT_EQ(during.c_iflag & (IXON | ICRNL | INLCR | ISTRIP), 0u);
            EXPECT_EQ(during.c_cc[VMIN], 1);
            EXPECT_EQ(during.c_cc[VTIME], 0);
        }
        termios after{};
        ASSERT_EQ(::tcgetattr(pty.slave, &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(after.c_oflag, before.c_oflag);
        EXPECT_EQ(after.c_cflag, before.c_cflag);
        EXPECT_EQ(::cfgetispeed(&after), ::cfgetispeed(&before));
    }
}

TEST(SerialInput, ASpeedTheSystemCannotSetIsRefused) {
    Pty pty;
    FrameReader::Options options = rawOptions();
    options.serial.baud = 12345;
    FrameReader reader;
    reader.setOptions(options);
    std::string error;
    EXPECT_FALSE(reader.open(pty.path, 16, &error));
    EXPECT_NE(error.find("12345"), std::string::npos) << error;
}

// Reads a line from fd (the child's standard error), "" at its end.
std::string readLine(int fd) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1) {
        if (c == '\n') return line;
        line.push_back(c);
    }
    return line;
}

// Reads until count bytes are in data + at, or the pipe ends; returns the bytes read.
std::size_t readExactly(int fd, unsigned char* data, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::read(fd, data + got, count - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

// The bridge as a service starts it: a session of its own, no controlling
// terminal. The frame hangs up (its side of the pty closes) and comes back
// at the same name (a new pty behind the symlink, as udev's by-id names
// behave for a USB adapter plugged in again). The child must neither become
// the pty's controlling process (which a hang-up would kill with SIGHUP, and
// a 0x1c byte with SIGQUIT) nor end: it reports the hang-up, reopens the
// port, and reads the frames that come after.
TEST(SerialInput, HangUpIsReportedAndWaitedOutInItsOwnSession) {
    const std::string link = TempSettings::directory() + "/ttyFRAME";
    auto first = std::make_unique<Pty>();
    ASSERT_FALSE(first->path.empty());
    ASSERT_EQ(::symlink(first->path.c_str(), link.c_str()), 0);
    int errPipe[2];
    int outPipe[2];
    ASSERT_EQ(::pipe(errPipe), 0);
    ASSERT_EQ(::pipe(outPipe), 0);
    constexpr int kSize = 32;

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only the parent may hold the frame's side, or closing it hangs nothing up.
        ::close(first->master);
        ::close(first->slave);
        // A child that got stuck ends, so the parent's reads see the end of its pipes.
        ::alarm(30);
        ::setsid();
        ::dup2(errPipe[1], STDERR_FILENO);
        ::close(errPipe[0]);
        ::close(outPipe[0]);
        FrameReader::Options options = rawOptions();
        options.command = "reader";
        options.retryFirstMs = 1;
        options.retryMaxMs = 20;
        FrameReader reader;
        reader.setOptions(options);
        std::string error;
        if (!reader.open(link, kSize, &error)) _exit(10);
        // No controlling terminal was taken on.
        if (::open("/dev/tty", O_RDONLY | O_NOCTTY) >= 0) _exit(11);
        std::fprintf(stderr, "open\n");
        std::vector<unsigned char> frame(kSize);
        for (int f = 0; f < 4; ++f) {
            if (reader.next(frame.data(), &error) != FrameReader::Status::Frame) _exit(12);
            if (::write(outPipe[1], frame.data(), frame.size()) != kSize) _exit(13);
        }
        _exit(reader.hangups() == 1 ? 0 : 14);
    }
    ::close(errPipe[1]);
    ::close(outPipe[1]);
    EXPECT_EQ(readLine(errPipe[0]), "open");
    const std::vector<unsigned char> before = awkwardFrames(2, kSize);
    ASSERT_TRUE(first->write(before));
    // The child has read both frames once they are back on outPipe.
    std::vector<unsigned char> got(4 * kSize);
    ASSERT_EQ(readExactly(outPipe[0], got.data(), 2 * kSize), 2u * kSize);

    first->closeAll();
    const std::string hungUp = readLine(errPipe[0]);
    EXPECT_NE(hungUp.find("hung up"), std::string::npos) << hungUp;
    EXPECT_NE(hungUp.find("waiting for it to come back"), std::string::npos) << hungUp;
    Pty second;
    ASSERT_FALSE(second.path.empty());
    const std::string tmp = link + ".new";
    ASSERT_EQ(::symlink(second.path.c_str(), tmp.c_str()), 0);
    ASSERT_EQ(::rename(tmp.c_str(), link.c_str()), 0);
    const std::string back = readLine(errPipe[0]);
    EXPECT_NE(back.find("is back"), std::string::npos) << back;
    const std::vector<unsigned char> after = awkwardFrames(2, kSize);
    ASSERT_TRUE(second.write(after));
    EXPECT_EQ(readExactly(outPipe[0], got.data() + 2 * kSize, 2 * kSize), 2u * kSize);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::vector<unsigned char> sent = before;
    sent.insert(sent.end(), after.begin(), after.end());
    EXPECT_EQ(got, sent);
    ::close(errPipe[0]);
    ::close(outPipe[0]);
}

}  // namespace
