/*
 * Renders a list of songs in parallel, one forked process for each song. The parent keeps up to
 * the allowed number of workers going, waits for one to end, passes on its messages and fills the
 * free place. SIGINT and SIGTERM only set a flag, which the main loop checks before it starts or
 * waits for more; the remaining workers are then stopped and their partial files removed.
 */
#include "batch.h"

#include "player.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace korvplay {
namespace {

// Set in the signal handler and read by the loop, hence volatile and of a type that a handler may
// write.
volatile std::sig_atomic_t interrupted = 0;

void note_interrupt(int) {
    interrupted = 1;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using LogFile = std::unique_ptr<std::FILE, FileCloser>;

// One worker process rendering one song; what it says on standard error
// waits in `log` until it has ended, so that the progress line is not torn.
struct Worker {
    pid_t pid = -1;
    std::string file;
    LogFile log;
};

class Batch {
public:
    Batch(const Options& options, int jobs)
        : options_(options), jobs_(jobs), shows_progress_(isatty(STDOUT_FILENO) != 0) {}

    int run() {
        std::error_code ignored;
        std::filesystem::create_directories(options_.output, ignored);
        std::size_t next = 0;
        // With three jobs and five songs, three start at once; after that each finished worker
        // makes room for one more.
        while (!interrupted && (next < options_.files.size() || !running_.empty())) {
            while (!interrupted && running_.size() < std::size_t(jobs_) &&
                   next < options_.files.size())
                start(options_.files[next++]);
            show_progress();
            reap_one();
        }
        if (interrupted) stop_all();
        if (shows_progress_) std::printf("\n");
        // 130 is the shell's 128 plus SIGINT's 2, and is returned for SIGTERM as well.
        if (interrupted) return 130;
        return failed_ > 0 ? 1 : 0;
    }

private:
    void start(const std::string& file) {
        Worker worker{-1, file, LogFile(std::tmpfile())};
        // Text still buffered at the fork would be copied into the child and could be printed
        // twice.
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t pid = fork();
        if (pid == 0) _exit(render_in_worker(file, worker.log.get()));
        if (pid < 0) {
            report(file, std::string("cannot start a worker: ") + std::strerror(errno));
            ++finished_;
            return;
        }
        worker.pid = pid;
        running_.push_back(std::move(worker));
    }

    // In the worker: the song alone, with no terminal and no progress line.
    int render_in_worker(const std::string& file, std::FILE* log) const {
        // The child inherits the parent's handlers, which would only set its copy of the flag;
        // with the defaults back, SIGTERM from stop_all ends it.
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        if (std::freopen("/dev/null", "r", stdin) == nullptr ||
            std::freopen("/dev/null", "w", stdout) == nullptr)
            return 1;
        // Without a log file, messages go straight to the parent's standard error.
        if (log != nullptr) dup2(fileno(log), STDERR_FILENO);
        Options single = options_;
        single.files = {file};
        single.jobs = 1;
        return korvplay::run(single);
    }

    void reap_one() {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) return; // interrupted, or nothing left to wait for
        const auto worker = std::find_if(running_.begin(), running_.end(),
                                         [pid](const Worker& w) { return w.pid == pid; });
        if (worker == running_.end()) return;
        pass_on_log(*worker);
        if (WIFSIGNALED(status)) {
            if (!interrupted)
                report(worker->file,
                       "rendering stopped by signal " + std::to_string(WTERMSIG(status)));
            // A worker killed by a signal had no chance to clean up. Errors are ignored, as there
            // may be no such file.
            std::filesystem::remove(partial_wav_target(options_, worker->file), ignored_);
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed_;
        ++finished_;
        // Last, because erasing the entry closes its log and invalidates the iterator.
        running_.erase(worker);
    }

    // Ends the workers still rendering and removes what they left unfinished.
    void stop_all() {
        // All are signalled before the first wait, so they wind down at the same time.
        for (const Worker& worker : running_)
            kill(worker.pid, SIGTERM);
        for (Worker& worker : running_) {
            // A further signal can break off the wait, which is then repeated so that no child is
            // left unreaped.
            while (waitpid(worker.pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            pass_on_log(worker);
            std::filesystem::remove(partial_wav_target(options_, worker.file), ignored_);
        }
        running_.clear();
    }

    void pass_on_log(const Worker& worker) {
        if (!worker.log) return;
        // Parent and child share one file position, which stands at the end of what the worker
        // wrote.
        std::rewind(worker.log.get());
        char text[4096];
        bool cleared = false;
        while (const std::size_t n = std::fread(text, 1, sizeof text, worker.log.get())) {
            if (!cleared) clear_progress();
            cleared = true;
            std::fwrite(text, 1, n, stderr);
        }
        std::fflush(stderr);
    }

    void report(const std::string& file, const std::string& reason) {
        clear_progress();
        std::fprintf(stderr, "korvplay: %s: %s\n", file.c_str(), reason.c_str());
    }

    void clear_progress() const {
        if (!shows_progress_) return;
        std::printf("\r\033[K");
        std::fflush(stdout);
    }

    void show_progress() const {
        if (!shows_progress_) return;
        std::printf("\r\033[K  %zu of %zu songs rendered", finished_, options_.files.size());
        if (failed_ > 0) std::printf(", %zu failed", failed_);
        std::printf(" (%zu at work)", running_.size());
        // The line has no newline, so it must be flushed to appear.
        std::fflush(stdout);
    }

    const Options& options_;
    const int jobs_;
    const bool shows_progress_;
    std::vector<Worker> running_;
    std::size_t finished_ = 0, failed_ = 0;
    std::error_code ignored_;
};

} // namespace

int render_batch(const Options& options) {
    // The lower bound of 1 also covers sysconf returning -1.
    const int jobs =
        std::max(1, options.jobs.value_or(static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN))));
    struct sigaction catch_it {
    }, previous_int{}, previous_term{};
    // The flags stay zero, without SA_RESTART, so a signal breaks off waitpid in reap_one and the
    // loop sees it at once.
    catch_it.sa_handler = note_interrupt;
    sigaction(SIGINT, &catch_it, &previous_int);
    sigaction(SIGTERM, &catch_it, &previous_term);
    const int status = Batch(options, jobs).run();
    sigaction(SIGINT, &previous_int, nullptr);
    sigaction(SIGTERM, &previous_term, nullptr);
    return status;
}

} // namespace korvplay
