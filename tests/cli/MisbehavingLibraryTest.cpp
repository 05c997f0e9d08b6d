// kinovo-run against model libraries that misbehave: one that prints to standard output
// in a sweep, one that hangs while the sweep is interrupted or its parent killed, one
// that calls exit(0) in the middle of a run.

#include "cli/RunnerHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <set>
#include <thread>

namespace {

using namespace kinovo::test;
using namespace std::chrono_literals;

const std::string kLibrary = std::string(KINOVO_FIXTURE_LIBS) + "/cli_misbehaving.so";

class MisbehavingLibraryTest : public RunnerTest {
protected:
    // Starts kinovo-run in the scratch folder without waiting for it, in a process group
    // of its own (as a shell's job), the hang marks going to the folder "marks".
    pid_t Start(const std::vector<std::string>& args)
    {
        fs::create_directory(File("marks"));
        const pid_t child = ::fork();
        if (child == 0) {
            ::setpgid(0, 0);
            ::setenv("KINOVO_FIXTURE_MARKS", File("marks").c_str(), 1);
            ExecKinovoRun(args, folder, File(".stdout"), File(".stderr"));
        }
        return child;
    }

    // The pids of the workers that hang, once `count` of them do (empty after 30 s).
    std::set<pid_t> WaitForHangingWorkers(std::size_t count) const
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            std::set<pid_t> pids;
            for (const fs::directory_entry& mark : fs::directory_iterator(File("marks"))) {
                pids.insert(static_cast<pid_t>(std::stol(mark.path().filename().string())));
            }
            if (pids.size() >= count) {
                return pids;
            }
            std::this_thread::sleep_for(5ms);
        }
        return {};
    }

    // The exit status of `child` (-1 when it did not end within 30 s, or by a signal).
    static int WaitForExit(pid_t child, int& signal)
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            const pid_t ended = ::waitpid(child, &status, WNOHANG);
            if (ended == child) {
                signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(5ms);
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return -1;
    }

    // True once none of `pids` is running (at most 30 s later).
    static bool AllGone(const std::set<pid_t>& pids)
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            bool running = false;
            for (pid_t pid : pids) {
                // A worker whose parent died is reaped by init: gone, or a zombie at most.
                const std::string state = ReadFile("/proc/" + std::to_string(pid) + "/stat");
                const std::size_t close = state.rfind(')');
                running = running || (close != std::string::npos && state.size() > close + 2 && state[close + 2] != 'Z');
            }
            if (!running) {
                return true;
            }
            std::this_thread::sleep_for(5ms);
        }
        for (pid_t pid : pids) {
            ::kill(pid, SIGKILL);  // leave no spinning process behind
        }
        return false;
    }

    std::vector<std::string> SummaryLines() const { return Lines(ReadFile(File("summary.csv"))); }
};

} // namespace

TEST_F(MisbehavingLibraryTest, WhatALibraryPrintsNeverReachesTheSweepSummary)
{
    const Outcome outcome = Run({"--jobs", "2", "--total", "1", "--set", "mode=1", "--sweep", "k=1:6:6", "--summary",
                                 "summary.csv", kLibrary});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<std::string> lines = SummaryLines();
    ASSERT_EQ(lines.size(), 7u) << ReadFile(File("summary.csv"));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // index, k, end: every run once, in order, as it really ended
        EXPECT_EQ(lines[i].substr(0, lines[i].find(",finished,") + 10),
                  std::to_string(i - 1) + "," + std::to_string(i) + ",finished,")
            << lines[i];
    }
    EXPECT_TRUE(outcome.ErrHas("debug t=0")) << "the library's output goes to standard error";
}

TEST_F(MisbehavingLibraryTest, AnInterruptedSweepEndsItsWorkersAndKeepsTheRunsItFinished)
{
    const struct {
        int signal;
        bool summaryKept;  // a signal the sweep can catch
        int jobs;          // 1: the runs in kinovo-run itself, one after the other
    } cases[] = {
        {SIGINT, true, 2},
        {SIGTERM, true, 2},
        {SIGHUP, true, 2},
        {SIGKILL, false, 2},
        {SIGTERM, true, 1},  // run 4 never returns: the summary is written all the same
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + ", jobs " + std::to_string(c.jobs));
        fs::remove_all(File("marks"));
        fs::remove(File("summary.csv"));
        // Runs 0 ... 3 finish; 4 and 5, one in each worker, hang (with one job, 4 hangs).
        const pid_t runner = Start({"--jobs", std::to_string(c.jobs), "--total", "1", "--set", "mode=3", "--sweep",
                                    "k=0:7:8", "--summary", "summary.csv", kLibrary});
        const std::set<pid_t> workers = WaitForHangingWorkers(static_cast<std::size_t>(c.jobs));
        ASSERT_EQ(workers.size(), static_cast<std::size_t>(c.jobs)) << ReadFile(File(".stderr"));
        ::kill(runner, c.signal);
        int signal = 0;
        const int status = WaitForExit(runner, signal);
        EXPECT_TRUE(AllGone(workers)) << "a worker outlived its sweep";
        if (!c.summaryKept) {
            EXPECT_EQ(signal, SIGKILL);
            continue;
        }
        EXPECT_EQ(status, 1) << ReadFile(File(".stderr"));
        const std::vector<std::string> lines = SummaryLines();
        ASSERT_EQ(lines.size(), 6u) << ReadFile(File("summary.csv"));
        for (int run = 0; run < 4; ++run) {
            const std::string expected = std::to_string(run) + "," + std::to_string(run) + ",finished,";
            EXPECT_EQ(lines[static_cast<std::size_t>(run) + 1].rfind(expected, 0), 0u)
                << lines[static_cast<std::size_t>(run) + 1];
        }
        EXPECT_EQ(lines.back(), "# interrupted by signal " + std::to_string(c.signal) + " (" +
                                    strsignal(c.signal) + "): 4 of 8 runs done");
        EXPECT_NE(ReadFile(File(".stderr")).find("the sweep was interrupted after 4 of 8 runs"), std::string::npos);
    }
}

TEST_F(MisbehavingLibraryTest, ALibraryThatEndsTheProgramDuringARunIsNoSuccess)
{
    const struct {
        std::vector<std::string> args;
    } cases[] = {
        {{"--set", "mode=2", "--set", "k=1", "--total", "2", "--csv", "out.csv", kLibrary}},
        {{"--set", "mode=2", "--set", "k=1", "--total", "2", "--sweep", "k=1:2:2", "--jobs", "1", "--summary",
          "summary.csv", kLibrary}},
        {{"--set", "mode=2", "--total", "2", "--sweep", "k=1:2:2", "--jobs", "2", "--summary", "summary.csv",
          kLibrary}},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.status, 1) << c.args[c.args.size() - 3] << "\n" << outcome.err;
        EXPECT_TRUE(outcome.ErrHas("the model library ended the program during the run")) << outcome.err;
    }
}
