#include "SweepRunner.h"
#include "ExitGuard.h"
#include "OutputFiles.h"
#include "SweepInterruption.h"

#include "document/AtomicFile.h"
#include "document/NumberText.h"
#include "results/H5Results.h"
#include "simulation/PrivateFolder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace kinovo::cli {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> SplitSummaryLine(const std::string& line)
{
    std::vector<std::string> fields;
    for (std::size_t start = 0;;) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) {
            return fields;
        }
        start = comma + 1;
    }
}


// The outcomes of the runs, by position in the plan, filled in from several threads.
// Only the last run in wakes the thread that waits for them all: a wake-up per run
// would have every job meet the others at one lock a thousand times a second.
class OutcomeTable {
public:
    explicit OutcomeTable(std::size_t runs)
        : lines(runs), failed(runs, 0), in(std::make_unique<std::atomic<bool>[]>(runs))
    {
    }

    void Record(std::size_t position, std::string line, bool runFailed)
    {
        lines[position] = std::move(line);
        failed[position] = runFailed ? 1 : 0;
        in[position].store(true, std::memory_order_release);
        if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == static_cast<long>(lines.size())) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                complete = true;
            }
            changed.notify_all();
        }
    }
    long Done() const { return done.load(std::memory_order_acquire); }
    std::size_t Size() const { return lines.size(); }
    // Whether the run at `position` is in.
    bool Has(std::size_t position) const { return in[position].load(std::memory_order_acquire); }
    // Waits until every run is in or `timeout` has passed; true when all are in.
    bool WaitForAll(std::chrono::milliseconds timeout) const
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, [this] { return complete || lines.empty(); });
    }
    // The lines of the runs that are in, an empty one for each other run; safe while
    // runs are still recorded (an interrupted sweep whose jobs have not all ended).
    std::vector<std::string> Snapshot() const
    {
        std::vector<std::string> taken(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (Has(i)) {
                taken[i] = lines[i];
            }
        }
        return taken;
    }
    long FailedCount() const { return static_cast<long>(std::count(failed.begin(), failed.end(), 1)); }

private:
    std::vector<std::string> lines;
    // Each position written by one thread only, read after all are in; one byte each,
    // since the bits of a vector<bool> share words and neighbours' writes would race.
    std::vector<char> failed;
    std::unique_ptr<std::atomic<bool>[]> in;  // set once a position's line is written
    std::atomic<long> done{0};
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool complete = false;
};

std::string FormatDuration(double seconds)
{
    const long total = static_cast<long>(seconds + 0.5);
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    }
    return text;
}

// The terminal progress bar of the whole sweep: runs done of all, rate, time left.
class SweepProgress {
public:
    SweepProgress(ConsoleSink& sink, const RunnerOptions& options, long total)
        : sink(sink), total(total), shown(!options.quiet && ::isatty(STDERR_FILENO) == 1), started(Clock::now())
    {
    }

    void Show(long done)
    {
        if (!shown || total == 0) {
            return;
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
        const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0.0;
        char text[128];
        if (done > 0 && rate > 0) {
            std::snprintf(text, sizeof text, "%ld/%ld runs  %.1f runs/s  %s left", done, total, rate,
                          FormatDuration(static_cast<double>(total - done) / rate).c_str());
        } else {
            std::snprintf(text, sizeof text, "%ld/%ld runs", done, total);
        }
        sink.ShowProgress(static_cast<double>(done) / static_cast<double>(total), std::string(text));
    }
    void Hide()
    {
        if (shown) {
            sink.HideProgress();
        }
    }

private:
    ConsoleSink& sink;
    long total;
    bool shown;
    Clock::time_point started;
};

// The file of run `index` in the sweep's folder of per-run HDF5 files.
std::string H5PartPath(const std::string& folder, long index)
{
    return folder + "/" + results::RunGroupName(index) + ".h5";
}

OutputPaths PathsFor(const RunnerOptions& options, const SweepPlan& plan, const SweepRun& run)
{
    const auto expand = [&](const std::string& pattern) {
        return pattern.empty() ? pattern : ExpandOutputPattern(pattern, plan, run);
    };
    const std::string h5 = options.h5Parts.empty() ? std::string() : H5PartPath(options.h5Parts, run.index);
    return OutputPaths{expand(options.qvd), expand(options.mat), expand(options.csv), h5, run.index};
}

void ReportFailedRun(ConsoleSink& sink, const SweepPlan& plan, const SweepRun& run, RunOutcome::End end)
{
    std::string values;
    for (const auto& [name, value] : plan.Assignments(run)) {
        values += (values.empty() ? "" : ", ") + name + "=" + ShortestText(value);
    }
    sink.Error("kinovo-run: run " + std::to_string(run.index) + " (" + values + "): " + EndText(end));
}

// One run of the plan on `session`; a failed run is also reported on standard error.
RunOutcome RunOne(BatchSession& session, const RunnerOptions& options, ConsoleSink& sink, const SweepPlan& plan,
                  const SweepRun& run)
{
    const RunOutcome outcome = session.RunOnce(plan.Assignments(run), PathsFor(options, plan, run));
    if (outcome.Failed()) {
        ReportFailedRun(sink, plan, run, outcome.end);
    }
    return outcome;
}

// Equation files: `jobs` threads, each with its own session, taking the next run until
// none is left. Each session runs its own copy of the equation file as `checked` read
// it, so a change of the file during the sweep changes no run. A job whose session
// still does not load (a project or geometry file, which each session reads, changed
// since it was checked) takes runs all the same, and records them as load errors, so
// that the sweep ends. `whenAllIn` runs once every run is in, while the jobs still take
// their sessions down; `checked` stays loaded until the jobs have ended.
void RunInThreads(const RunnerOptions& options, ConsoleSink& sink, const SweepPlan& plan, long jobs,
                  const BatchSession& checked, OutcomeTable& outcomes, SweepProgress& progress,
                  const std::function<void()>& whenAllIn)
{
    const CQuorvaDoc::SimulationSource equations = checked.EquationCopies();
    std::atomic<std::size_t> next{0};
    const auto work = [&](BatchSession* session) {
        for (std::size_t position = next.fetch_add(1); position < plan.runs.size() && !SweepInterrupted();
             position = next.fetch_add(1)) {
            const SweepRun& run = plan.runs[position];
            RunOutcome outcome;
            if (session != nullptr) {
                outcome = RunOne(*session, options, sink, plan, run);
            } else {
                outcome.end = RunOutcome::End::LoadError;
                ReportFailedRun(sink, plan, run, outcome.end);
            }
            outcomes.Record(position, SummaryLine(plan, run, outcome), outcome.Failed());
        }
    };
    std::vector<std::thread> threads;
    std::atomic<long> running{jobs};
    for (long j = 0; j < jobs; ++j) {
        threads.emplace_back([&] {
            ConsoleSink::MuteThisThread(true);
            {
                BatchSession session(options, sink, equations);
                work(session.Prepare() ? &session : nullptr);
            }
            --running;
        });
    }
    while (!outcomes.WaitForAll(std::chrono::milliseconds(100))) {
        progress.Show(outcomes.Done());
        if (SweepInterrupted()) {
            // The jobs end once their runs under way have ended. A run stuck in its model
            // would hold the sweep for ever: after a grace period the summary of what is
            // in is written and the program ends at once, leaving the stuck threads.
            const auto deadline = Clock::now() + std::chrono::seconds(3);
            while (running.load() > 0 && Clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (running.load() > 0) {
                whenAllIn();
                std::fflush(stdout);
                std::fflush(stderr);
                ::_exit(ExitRunFailed);
            }
            for (std::thread& thread : threads) {
                thread.join();
            }
            whenAllIn();
            return;
        }
    }
    whenAllIn();
    for (std::thread& thread : threads) {
        thread.join();
    }
}

struct WorkerProcess {
    pid_t pid = -1;
    long part = 0;        // it runs every parts-th run of the plan from this one
    int output = -1;      // the read end of its reports
    std::string pending;  // the start of a line not yet complete
};

std::optional<WorkerProcess> StartWorker(const std::vector<std::string>& argv, long part, long parts)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return std::nullopt;
    }
    std::vector<std::string> args = argv;
    args.push_back("--sweep-worker");
    args.push_back(std::to_string(part) + "/" + std::to_string(parts));
    std::vector<char*> pointers;
    for (std::string& arg : args) {
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        // The worker ends with the parent, however the parent ends; a parent that has
        // already gone before the request took effect is seen as a new parent process.
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent) {
            ::_exit(127);
        }
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::execv("/proc/self/exe", pointers.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    return WorkerProcess{pid, part, pipeEnds[0], {}};
}

// What the parent expects of a worker's reports.
struct ReportCheck {
    std::map<long, std::size_t> positionOfIndex;  // every run of the plan
    std::size_t fields = 0;                       // of a summary line with the final row
    std::size_t fieldsWithoutRow = 0;             // of one without (a run that made no row)
    std::size_t endField = 0;                     // the field that says how the run ended
};

// A worker's report line: the summary line of one of the runs it was given, not yet
// reported. Anything else (a damaged line) is refused, and the run stays unreported.
bool TakeWorkerLine(const std::string& line, const ReportCheck& check, long part, long parts, OutcomeTable& outcomes)
{
    const std::vector<std::string> fields = SplitSummaryLine(line);
    if ((fields.size() != check.fields && fields.size() != check.fieldsWithoutRow) || fields[0].empty() ||
        fields[0].find_first_not_of("0123456789") != std::string::npos || fields[0].size() > 18) {
        return false;
    }
    const auto found = check.positionOfIndex.find(std::strtol(fields[0].c_str(), nullptr, 10));
    if (found == check.positionOfIndex.end() || static_cast<long>(found->second) % parts != part ||
        outcomes.Has(found->second)) {
        return false;
    }
    const bool finished = fields[check.endField] == EndText(RunOutcome::End::Finished);
    outcomes.Record(found->second, line, !finished);
    return true;
}

// Model libraries: `jobs` worker processes of this program, each running every jobs-th
// run and reporting one summary line per run. On an interruption the workers are ended
// and the runs they had not reported stay out of the summary.
void RunInProcesses(ConsoleSink& sink, const SweepPlan& plan, long jobs, const std::vector<std::string>& argv,
                    const std::string& header, std::size_t stateCount, OutcomeTable& outcomes,
                    SweepProgress& progress)
{
    ReportCheck check;
    for (std::size_t i = 0; i < plan.runs.size(); ++i) {
        check.positionOfIndex[plan.runs[i].index] = i;
    }
    check.fields = SplitSummaryLine(header).size();
    check.fieldsWithoutRow = check.fields - stateCount;
    check.endField = 1 + plan.names.size();
    std::vector<WorkerProcess> workers;
    for (long part = 0; part < jobs; ++part) {
        if (std::optional<WorkerProcess> worker = StartWorker(argv, part, jobs)) {
            workers.push_back(std::move(*worker));
        } else {
            sink.Error("kinovo-run: cannot start worker process " + std::to_string(part));
        }
    }
    bool workersEnded = false;
    std::vector<pollfd> watched;
    while (true) {
        if (SweepInterrupted() && !workersEnded) {
            for (const WorkerProcess& worker : workers) {
                ::kill(worker.pid, SIGTERM);
            }
            workersEnded = true;
        }
        watched.clear();
        for (const WorkerProcess& worker : workers) {
            if (worker.output >= 0) {
                watched.push_back({worker.output, POLLIN, 0});
            }
        }
        if (watched.empty()) {
            break;
        }
        ::poll(watched.data(), watched.size(), 100);
        for (WorkerProcess& worker : workers) {
            if (worker.output < 0) {
                continue;
            }
            const auto it = std::find_if(watched.begin(), watched.end(),
                                         [&](const pollfd& p) { return p.fd == worker.output; });
            if (it == watched.end() || (it->revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            char buffer[65536];
            const ssize_t got = ::read(worker.output, buffer, sizeof buffer);
            if (got <= 0) {
                ::close(worker.output);
                worker.output = -1;
                continue;
            }
            worker.pending.append(buffer, static_cast<std::size_t>(got));
            for (std::size_t end = worker.pending.find('\n'); end != std::string::npos;
                 end = worker.pending.find('\n')) {
                if (!TakeWorkerLine(worker.pending.substr(0, end), check, worker.part, jobs, outcomes)) {
                    sink.Error("kinovo-run: worker process " + std::to_string(worker.part) +
                               " sent a report that is no summary line of its runs; it is ignored");
                }
                worker.pending.erase(0, end + 1);
            }
        }
        progress.Show(outcomes.Done());
    }
    for (WorkerProcess& worker : workers) {
        int status = 0;
        ::waitpid(worker.pid, &status, 0);
        if (WIFSIGNALED(status) && !workersEnded) {
            sink.Error("kinovo-run: a worker process ended by signal " + std::to_string(WTERMSIG(status)));
        }
    }
    if (SweepInterrupted()) {
        return;
    }
    // Runs that no worker reported (a worker that crashed inside the model) failed.
    for (std::size_t i = 0; i < plan.runs.size(); ++i) {
        if (!outcomes.Has(i)) {
            RunOutcome lost;
            lost.end = RunOutcome::End::WorkerFailed;
            ReportFailedRun(sink, plan, plan.runs[i], lost.end);
            outcomes.Record(i, SummaryLine(plan, plan.runs[i], lost), true);
        }
    }
}

// A worker's reports go where its standard output went when it started; standard
// output itself is pointed at standard error before the model library loads, so that
// what the library prints cannot be taken for a report. -1 when that fails.
int TakeReportChannel()
{
    std::fflush(stdout);
    const int reports = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (reports < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        return -1;
    }
    return reports;
}

bool WriteAll(int fd, const std::string& text)
{
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

// A worker process: its share of the runs, one after the other, each reported as a line.
int RunAsWorker(BatchSession& session, const RunnerOptions& options, ConsoleSink& sink, const SweepPlan& plan,
                int reports)
{
    const Shard part = *options.sweepWorker;
    long failed = 0;
    for (std::size_t position = static_cast<std::size_t>(part.index); position < plan.runs.size();
         position += static_cast<std::size_t>(part.count)) {
        const SweepRun& run = plan.runs[position];
        const RunOutcome outcome = RunOne(session, options, sink, plan, run);
        failed += outcome.Failed() ? 1 : 0;
        if (!WriteAll(reports, SummaryLine(plan, run, outcome) + "\n")) {
            return ExitRunFailed;  // the parent has gone
        }
    }
    return failed > 0 ? ExitRunFailed : ExitOk;
}

// The summary's lines of the runs that are in, and, when the sweep was interrupted, a
// last line that says so (readers of the summary and --merge skip lines from "#").
std::vector<std::string> SummaryLines(const std::vector<std::string>& snapshot)
{
    std::vector<std::string> lines;
    for (const std::string& line : snapshot) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    if (SweepInterrupted()) {
        const std::size_t done = lines.size();
        lines.push_back("# interrupted by signal " + std::to_string(SweepInterruptionSignal()) + " (" +
                        ::strsignal(SweepInterruptionSignal()) + "): " + std::to_string(done) + " of " +
                        std::to_string(snapshot.size()) + " runs done");
    }
    return lines;
}

bool WriteSummary(const std::string& path, const std::string& header, const std::vector<std::string>& lines,
                  ConsoleSink& sink)
{
    std::string error;
    const bool written = WriteOutput(
        path,
        [&](std::ostream& out) {
            out << header << '\n';
            for (const std::string& line : lines) {
                out << line << '\n';
            }
            return static_cast<bool>(out);
        },
        error);
    if (!written) {
        sink.Error("kinovo-run: cannot write the summary '" + path + "': " + error);
    }
    return written;
}

bool PrintSweepStatistics(const RunnerOptions& options, long runs, long failed, double wallSeconds)
{
    char text[256];
    std::snprintf(text, sizeof text, "runs: %ld\nfailed: %ld\nwall time: %.6f s\nruns per second: %.1f\n", runs,
                  failed, wallSeconds, wallSeconds > 0 ? static_cast<double>(runs) / wallSeconds : 0.0);
    return Report(options, text);
}

std::optional<SweepPlan> PlanFor(const RunnerOptions& options, ConsoleSink& sink)
{
    std::string error;
    std::optional<SweepTable> table;
    if (!options.sweepFile.empty()) {
        table = ReadSweepTable(options.sweepFile, error);
        if (!table) {
            sink.Error("kinovo-run: " + error);
            return std::nullopt;
        }
    }
    std::optional<SweepPlan> plan = MakeSweepPlan(table, options.sweeps, options.shard, error);
    if (!plan) {
        sink.Error("kinovo-run: " + error);
        return std::nullopt;
    }
    for (const std::string* pattern : {&options.csv, &options.mat, &options.qvd}) {
        if (!pattern->empty() && !PatternNamesEveryRun(*pattern, *plan)) {
            sink.Error("kinovo-run: the output name '" + *pattern +
                       "' must contain {index}, or every run of the sweep writes the same file");
            return std::nullopt;
        }
    }
    return plan;
}

} // namespace

const char* EndText(RunOutcome::End end)
{
    switch (end) {
    case RunOutcome::End::Finished:
        return "finished";
    case RunOutcome::End::StepSizeGuard:
        return "step-size guard";
    case RunOutcome::End::SolverFailure:
        return "solver failure";
    case RunOutcome::End::LoadError:
        return "load error";
    case RunOutcome::End::WriteError:
        return "write error";
    case RunOutcome::End::WorkerFailed:
        return "worker failed";
    }
    return "unknown";
}

std::string SummaryHeader(const SweepPlan& plan, const std::vector<std::string>& stateNames)
{
    std::string header = "index";
    for (const std::string& name : plan.names) {
        header += "," + name;
    }
    header += ",end,steps,failed_steps,rhs_evaluations,events,rows,run_time";
    for (const std::string& name : stateNames) {
        header += ",final_" + name;
    }
    return header;
}

std::string SummaryLine(const SweepPlan& plan, const SweepRun& run, const RunOutcome& outcome)
{
    std::string line = std::to_string(run.index);
    for (std::size_t i = 0; i < plan.names.size(); ++i) {
        line += "," + ShortestText(i < run.values.size() ? run.values[i] : 0.0);
    }
    line += std::string(",") + EndText(outcome.end);
    const SOdeStatistics& s = outcome.statistics;
    for (long count : {s.steps, s.failedSteps, s.rhsEvaluations, s.events, static_cast<long>(outcome.rows)}) {
        line += "," + std::to_string(count);
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6f", outcome.runSeconds);
    line += std::string(",") + seconds;
    for (double value : outcome.finalRow) {
        line += "," + ShortestText(value);
    }
    return line;
}

namespace {

// The plan as a text that is the same on every shard of the sweep.
std::string SweepDescription(const RunnerOptions& options)
{
    std::string text;
    if (!options.sweepFile.empty()) {
        const std::size_t slash = options.sweepFile.find_last_of('/');
        text = "file " + options.sweepFile.substr(slash == std::string::npos ? 0 : slash + 1);
    }
    for (const SweepAxis& axis : options.sweeps) {
        text += (text.empty() ? "" : " ") + axis.name + "=" + ShortestText(axis.from) + ":" + ShortestText(axis.to) +
                ":" + std::to_string(axis.count);
    }
    return text;
}

// The runs' files in index order and the summary, as one file; runs that wrote none
// (a load error) are left out, their summary line stays.
bool GatherH5(const RunnerOptions& options, const SweepPlan& plan, const std::string& header,
              const std::vector<std::string>& lines, const std::string& simulationPath, ConsoleSink& sink)
{
    std::string error;
    const bool written = ReplaceFileAtomically(
        options.h5,
        [&](const std::string& temporary) {
            results::H5ResultFile file(
                temporary, ResultFileRecord(simulationPath, plan.gridSize, plan.names, SweepDescription(options)));
            if (!file.Valid()) {
                error = "the file cannot be made";
                return false;
            }
            std::vector<std::vector<std::string>> summary;
            for (std::size_t i = 0; i < plan.runs.size(); ++i) {
                if (lines[i].empty()) {
                    continue;  // not run: the sweep was interrupted
                }
                const std::string part = H5PartPath(options.h5Parts, plan.runs[i].index);
                if (std::filesystem::exists(part) && !file.CopyRun(part, plan.runs[i].index, error)) {
                    return false;
                }
                std::filesystem::remove(part);
                summary.push_back(SplitSummaryLine(lines[i]));
            }
            return file.WriteSummary(SplitSummaryLine(header), summary, error) && file.Close(error);
        },
        error);
    if (!written) {
        sink.Error("kinovo-run: cannot write the HDF5 file '" + options.h5 + "': " + error);
    }
    return written;
}

int RunSweepWith(const RunnerOptions& options, ConsoleSink& sink, const std::vector<std::string>& argv);

} // namespace

int RunSweep(const RunnerOptions& givenOptions, ConsoleSink& sink, const std::vector<std::string>& givenArgv)
{
    const ExitGuard guard;
    RunnerOptions options = givenOptions;
    std::vector<std::string> argv = givenArgv;
    // --h5: each run into a file of its own in a private folder beside the output, gathered
    // into the one file when the sweep ends.
    std::optional<PrivateFolder> h5Parts;
    if (!options.h5.empty() && !options.sweepWorker) {
        const std::string parent = std::filesystem::path(options.h5).parent_path().string();
        std::string error;
        h5Parts = PrivateFolder::CreateIn(parent.empty() ? "." : parent, "h5", error);
        if (!h5Parts) {
            sink.Error("kinovo-run: --h5: " + error);
            return ExitBadInput;
        }
        options.h5Parts = h5Parts->Path();
        argv.insert(argv.end(), {"--h5-parts", h5Parts->Path()});
    }
    return RunSweepWith(options, sink, argv);
}

namespace {

int RunSweepWith(const RunnerOptions& options, ConsoleSink& sink, const std::vector<std::string>& argv)
{
    const std::optional<SweepPlan> plan = PlanFor(options, sink);
    if (!plan) {
        return ExitBadInput;
    }
    auto session = std::make_unique<BatchSession>(options, sink);
    int reports = -1;
    if (options.sweepWorker) {
        ConsoleSink::MuteThisThread(true);
        reports = TakeReportChannel();
        if (reports < 0) {
            sink.Error("kinovo-run: the worker cannot set up its reports");
            return ExitBadInput;
        }
    }
    if (!session->Prepare()) {
        return ExitBadInput;
    }
    for (const std::string& name : plan->names) {
        if (!session->KnowsName(name)) {
            sink.Error("kinovo-run: the sweep sets \"" + name + "\", which is no parameter or state of the simulation");
            return ExitBadInput;
        }
    }
    if (options.sweepWorker) {
        return RunAsWorker(*session, options, sink, *plan, reports);
    }
    SweepInterruption interruption;
    const auto started = Clock::now();
    const long cores = std::max(1L, static_cast<long>(std::thread::hardware_concurrency()));
    const long jobs = std::clamp(options.jobs.value_or(cores), 1L, std::max(1L, static_cast<long>(plan->runs.size())));
    OutcomeTable outcomes(plan->runs.size());
    SweepProgress progress(sink, options, static_cast<long>(plan->runs.size()));
    const std::vector<std::string> stateNames = session->StateNames();
    const bool inProcesses = session->SimulationIsLibrary() && jobs > 1;
    bool summaryWritten = true;
    double wallSeconds = 0.0;
    const auto report = [&] {
        progress.Hide();
        wallSeconds = std::chrono::duration<double>(Clock::now() - started).count();
        const std::vector<std::string> lines = outcomes.Snapshot();
        if (!options.summary.empty()) {
            summaryWritten = WriteSummary(options.summary, SummaryHeader(*plan, stateNames), SummaryLines(lines), sink);
        }
        if (!options.h5Parts.empty()) {
            summaryWritten = GatherH5(options, *plan, SummaryHeader(*plan, stateNames), lines,
                                      session->SimulationPath(), sink) &&
                             summaryWritten;
        }
        if (SweepInterrupted()) {
            sink.Error("kinovo-run: the sweep was interrupted after " +
                       std::to_string(std::count_if(lines.begin(), lines.end(),
                                                    [](const std::string& line) { return !line.empty(); })) +
                       " of " + std::to_string(plan->runs.size()) + " runs");
        }
    };
    // The checking session is only taken down at the end, so that the jobs start at once.
    if (inProcesses) {
        RunInProcesses(sink, *plan, jobs, argv, SummaryHeader(*plan, stateNames), stateNames.size(), outcomes,
                       progress);
        report();
    } else {
        RunInThreads(options, sink, *plan, jobs, *session, outcomes, progress, report);
    }
    if (options.stats &&
        !PrintSweepStatistics(options, static_cast<long>(plan->runs.size()), outcomes.FailedCount(), wallSeconds)) {
        sink.Error("kinovo-run: --stats: the statistics could not be written");
        summaryWritten = false;
    }
    if (!summaryWritten) {
        return ExitBadInput;
    }
    return outcomes.FailedCount() > 0 || SweepInterrupted() ? ExitRunFailed : ExitOk;
}

} // namespace

} // namespace kinovo::cli
