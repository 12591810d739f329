// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// Every test process gets its own settings directory, so no test reads or
// writes /etc and no two tests share a settings file.
//
// The library keeps process-wide singletons, and some cases change process
// state (resource limits, signal dispositions), so every case needs a fresh
// process: CTest runs each one on its own. Run directly with more than one
// case selected, a test program does the same itself: it runs each selected
// case in a child process of its own (this program again, with a filter
// naming just that case) and sums up.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TempSettings.h"

namespace {

// Set in the children, which then run their one case in-process.
constexpr const char* kChildMarker = "WREN_TEST_CASE_PROCESS";

// Runs this program with args; its standard output when captured, else "".
// Returns the exit status, or -1 when it could not run or was killed.
int runSelf(const std::vector<std::string>& args, bool capture, std::string* out) {
    int pipeFds[2] = {-1, -1};
    if (capture && ::pipe(pipeFds) != 0) return -1;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (capture) {
            ::dup2(pipeFds[1], STDOUT_FILENO);
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
        }
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::setenv(kChildMarker, "1", 1);
        ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    if (capture) {
        ::close(pipeFds[1]);
        char chunk[4096];
        ssize_t n = 0;
        while ((n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0)
            out->append(chunk, static_cast<std::size_t>(n));
        ::close(pipeFds[0]);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The full names of the cases the arguments select, from --gtest_list_tests.
std::vector<std::string> selectedCases(std::vector<std::string> args) {
    args.push_back("--gtest_list_tests");
    std::string listing;
    if (runSelf(args, true, &listing) != 0) return {};
    std::vector<std::string> names;
    std::string suite;
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string::npos) end = listing.size();
        const std::string line = listing.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        // "Suite." lines, then "  Case" lines, each possibly followed by
        // "  # GetParam() = ..." or "  # TypeParam = ...".
        const std::string name = line.substr(0, line.find("  #"));
        if (name[0] != ' ') {
            suite = name;
        } else {
            names.push_back(suite + name.substr(name.find_first_not_of(' ')));
        }
    }
    return names;
}

int runEachCaseInItsOwnProcess(const std::vector<std::string>& args,
                               const std::vector<std::string>& cases) {
    std::vector<std::string> failed;
    for (const std::string& name : cases) {
        std::vector<std::string> one = args;
        one.push_back("--gtest_filter=" + name);  // the last filter given wins
        if (runSelf(one, false, nullptr) != 0) failed.push_back(name);
    }
    std::printf("\n%zu cases, each in a process of its own: %zu passed, %zu failed\n", cases.size(),
                cases.size() - failed.size(), failed.size());
    for (const std::string& name : failed) std::printf("  FAILED %s\n", name.c_str());
    return failed.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    ::testing::InitGoogleTest(&argc, argv);
    // A filter that names one case exactly (as CTest and the valgrind run
    // give) needs no listing: that case runs here.
    const std::string filter = ::testing::GTEST_FLAG(filter);
    const bool oneCaseNamed = filter.find_first_of("*?:-") == std::string::npos;
    if (std::getenv(kChildMarker) == nullptr && !::testing::GTEST_FLAG(list_tests) &&
        !oneCaseNamed) {
        const std::vector<std::string> cases = selectedCases(args);
        if (cases.size() > 1) return runEachCaseInItsOwnProcess(args, cases);
    }
    TempSettings::install();
    const int result = RUN_ALL_TESTS();
    TempSettings::removeAll();
    return result;
}
