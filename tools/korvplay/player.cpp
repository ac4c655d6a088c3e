#include "player.h"

#include "batch.h"
#include "lyrics.h"
#include "terminal.h"

#include "korvsynth.h"
#include "platform/text.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace korvplay {
namespace {

using Clock = std::chrono::steady_clock;

// The engine's notifications, posted from its threads, taken by this one.
class NotificationQueue {
public:
    NotificationQueue() : window_{&NotificationQueue::post, this} {}
    KorvWindow* window() { return &window_; }

    // The next notification, waiting up to `milliseconds`; 0 when none came.
    std::pair<uint32_t, uintptr_t> take(int milliseconds) {
        std::unique_lock lock(mutex_);
        if (!ready_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                             [&] { return !queue_.empty(); }))
            return {0, 0};
        const auto next = queue_.front();
        queue_.pop_front();
        return next;
    }

private:
    static void post(KorvWindow* self, uint32_t message, uintptr_t wparam, intptr_t) {
        auto* queue = static_cast<NotificationQueue*>(self->context);
        {
            const std::lock_guard lock(queue->mutex_);
            queue->queue_.emplace_back(message, wparam);
        }
        queue->ready_.notify_one();
    }

    KorvWindow window_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::pair<uint32_t, uintptr_t>> queue_;
};

// How the engine's warning begins when the output file is full.
constexpr const char* WAV_LIMIT_WARNING = "The output file has reached the 4 GiB limit";

// The engine's messages: printed up to the chosen level, and the last error
// kept as the reason a file failed (earlier ones may be events stepped over).
class MessageLog {
public:
    explicit MessageLog(int verbosity) : verbosity_(verbosity) {
        korv_set_message_handler(&MessageLog::receive, this, std::max(verbosity, 2));
    }
    ~MessageLog() { korv_set_message_handler(nullptr, nullptr, -1); }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    void clear() {
        const std::lock_guard lock(mutex_);
        last_error_.clear();
        events_ = samples_ = -1;
    }
    std::string last_error() const {
        const std::lock_guard lock(mutex_);
        return last_error_;
    }
    // Events and samples of the song read last, -1 before it is read.
    std::pair<long, long> song_size() const {
        const std::lock_guard lock(mutex_);
        return {events_, samples_};
    }

private:
    static void receive(void* context, int32_t kind, int32_t level, const char16_t* text) {
        auto* log = static_cast<MessageLog*>(context);
        const std::string line = platform::utf16_to_utf8(text);
        // A song cut at the WAV format's limit is told at any verbosity.
        const bool cut = kind == 1 && line.rfind(WAV_LIMIT_WARNING, 0) == 0;
        if (level <= log->verbosity_ || cut)
            std::fprintf(stderr, "%s%s\n", cut ? "korvplay: " : "", line.c_str());
        const std::lock_guard lock(log->mutex_);
        if ((kind == 2 || kind == 3) && level == 0) log->last_error_ = line;
        long events = 0, samples = 0;
        if (std::sscanf(line.c_str(), "%ld supported events, %ld samples", &events, &samples) ==
            2) {
            log->events_ = events;
            log->samples_ = samples;
        }
    }

    const int verbosity_;
    mutable std::mutex mutex_;
    std::string last_error_;
    long events_ = -1, samples_ = -1;
};

enum class Outcome { Played, Failed, NoDevice, Next, Quit };

struct Session {
    const Options& options;
    NotificationQueue notifications;
    MessageLog messages;
    Terminal terminal;
    int32_t rate = 22050;
    bool faulty_configuration = false;      // played with what it defined before its errors
    const std::string* next_file = nullptr; // the file after the one playing, if any
    bool next_asked = false; // the engine was asked for it while the last song played
};

std::string clock_text(int seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    return text;
}

void show_progress(int current, int total) {
    constexpr int WIDTH = 30;
    const int shown = total > 0 ? std::min(WIDTH, current * WIDTH / total) : 0;
    std::printf("\r  %s / %s [%s%s]", clock_text(current).c_str(), clock_text(total).c_str(),
                std::string(static_cast<std::size_t>(shown), '#').c_str(),
                std::string(static_cast<std::size_t>(WIDTH - shown), '-').c_str());
    std::fflush(stdout);
}

std::string title_of(const std::u16string& path) {
    char16_t title[256] = {};
    korv_get_mid_info(path.c_str(), title, nullptr);
    return platform::utf16_to_utf8(title);
}

bool renders_into_folder(const Options& options) {
    return !options.output.empty() && options.output.back() == '/';
}

// The WAV file a file renders to with -o; empty without -o.
std::string wav_target(const Options& options, const std::string& file) {
    if (!renders_into_folder(options)) return options.output;
    return options.output + std::filesystem::path(file).stem().string() + ".wav";
}

// Says what was wrong with `file` once: an engine message that begins with
// the name the file was opened by loses it.
void report_failure(const std::string& file, std::string reason,
                    const std::string& opened_as = {}) {
    const std::string named = (opened_as.empty() ? file : opened_as) + ": ";
    if (reason.compare(0, named.size(), named) == 0) reason.erase(0, named.size());
    std::fprintf(stderr, "korvplay: %s: %s\n", file.c_str(), reason.c_str());
}

// Waits for the engine to finish with the song, after a stop.
void wait_until_idle(Session& s) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (korv_get_status() != 0 && Clock::now() < deadline)
        s.notifications.take(50);
}

// Asks the engine for the next file while a song plays, so that it follows
// at once, without the old song's queued sound; false when there is none to
// ask for this way (the last file, or rendering to WAV files, where each
// song needs its own output).
bool ask_for_next(Session& s) {
    if (s.next_file == nullptr || !s.options.output.empty() ||
        !std::filesystem::exists(*s.next_file))
        return false;
    korv_play(platform::utf8_to_utf16(*s.next_file).c_str());
    s.next_asked = true;
    return true;
}

// Prints the words while a song plays: each line once its first syllable
// is heard, above the progress line (again after a jump back).
class LyricPrinter {
public:
    LyricPrinter(bool wanted, bool interactive) : wanted_(wanted), interactive_(interactive) {}

    void song_read() {
        if (wanted_) lines_ = song_lyric_lines();
        shown_ = -1;
    }

    // `heard` syllables have been heard; true when a line was printed.
    bool heard(uintptr_t heard) {
        if (!wanted_ || heard == 0) return false;
        const int line = line_of_entry(lines_, static_cast<int32_t>(heard - 1));
        if (line < 0 || line == shown_) return false;
        shown_ = line;
        const LyricLine& l = lines_[static_cast<std::size_t>(line)];
        std::printf("%s%s%s\n", interactive_ ? "\r\033[K" : "", l.paragraph ? "\n" : "",
                    l.text.c_str());
        std::fflush(stdout);
        return true;
    }

    const std::vector<LyricLine>& lines() const { return lines_; }

private:
    const bool wanted_, interactive_;
    std::vector<LyricLine> lines_;
    int shown_ = -1;
};

// The LRC file beside a rendered WAV file: NAME.lrc for NAME.wav.
void write_lrc(const std::string& wav, const std::vector<LyricLine>& lines, int32_t rate,
               const std::u16string& path) {
    if (lines.empty()) return;
    const std::string lrc = std::filesystem::path(wav).replace_extension(".lrc").string();
    std::ofstream out(lrc, std::ios::binary | std::ios::trunc);
    out << lrc_text(lines, rate, title_of(path));
    if (!out.flush()) report_failure(lrc, "cannot be written");
}

// Plays one song to the chosen output (`wav`, else the sound device),
// watching its notifications and keys.
Outcome play_to_output(Session& s, const std::string& file, const std::u16string& path,
                       const std::string& wav) {
    s.messages.clear();
    if (s.terminal.interactive()) {
        const std::string title = title_of(path);
        std::printf("%s%s%s\n", file.c_str(), title.empty() ? "" : ": ", title.c_str());
    }
    // A song asked for while the last one played: what comes before its
    // loading is the last one's.
    bool loading = std::exchange(s.next_asked, false);
    if (!loading) korv_play(path.c_str());
    // A rendered song's words go to its LRC file, not to the screen.
    LyricPrinter lyrics(s.options.lyrics, s.terminal.interactive());
    bool started = false, ended = false, device_error = false;
    int total = 0, current = 0;
    auto next_progress = Clock::now();
    Outcome outcome = Outcome::Played;
    while (!ended && !device_error) {
        const auto [message, wparam] = s.notifications.take(100);
        switch (message) {
        case NOTIFY_PLAYING:
            started = true;
            break;
        case NOTIFY_FILE_LOADING:
            loading = false;
            break;
        case NOTIFY_ENDED:
            ended = !loading;
            break;
        case NOTIFY_DEVICE_ERROR:
            device_error = true;
            break;
        case NOTIFY_TOTAL_TIME:
            total = static_cast<int>(wparam);
            lyrics.song_read();
            break;
        case NOTIFY_LYRIC:
            if (wav.empty() && lyrics.heard(wparam)) next_progress = Clock::now();
            break;
        case NOTIFY_CURRENT_TIME:
            current = static_cast<int>(wparam);
            break;
        default:
            break;
        }
        if (message == 0 && korv_get_status() == 0) {
            // Idle without an end: the file could not be read (or the end is on its way).
            const auto [late, unused] = s.notifications.take(300);
            ended = late == NOTIFY_ENDED;
            device_error = late == NOTIFY_DEVICE_ERROR;
            break;
        }
        switch (s.terminal.read_key(0)) {
        case Key::PauseResume:
            korv_pause();
            break;
        case Key::Rewind:
            korv_rew(10);
            break;
        case Key::Forward:
            korv_ff(10);
            break;
        case Key::Next:
            outcome = Outcome::Next;
            break;
        case Key::Quit:
            outcome = Outcome::Quit;
            break;
        case Key::None:
            break;
        }
        if (outcome != Outcome::Played) {
            if (outcome == Outcome::Next && ask_for_next(s)) break;
            korv_stop();
            wait_until_idle(s);
            break;
        }
        if (s.terminal.interactive() && started && Clock::now() >= next_progress) {
            show_progress(current, total);
            next_progress = Clock::now() + std::chrono::seconds(1);
        }
    }
    if (s.terminal.interactive() && started) std::printf("\n");
    if (outcome != Outcome::Played) return outcome;
    if (device_error) {
        if (!s.options.output.empty()) {
            report_failure(file, "cannot write " + s.options.output);
            return Outcome::Failed;
        }
        report_failure(file, "no sound device: use -o to render to a file");
        return Outcome::NoDevice;
    }
    if (!ended) {
        const std::string reason = s.messages.last_error();
        report_failure(file, reason.empty() ? "not a MIDI file" : reason);
        return Outcome::Failed;
    }
    if (!wav.empty()) write_lrc(wav, lyrics.lines(), s.rate, path);
    return Outcome::Played;
}

Outcome play_file(Session& s, const std::string& file) {
    if (file != "-" && !std::filesystem::exists(file)) {
        report_failure(file, "file not found");
        return Outcome::Failed;
    }
    const std::u16string path = platform::utf8_to_utf16(file);
    // Without -o the engine's own choice holds: KORV_OUTPUT, else the sound server.
    const std::string wav = wav_target(s.options, file);
    const bool in_folder = renders_into_folder(s.options);
    const std::string written = in_folder ? partial_wav_target(s.options, file) : wav;
    std::error_code ignored;
    if (in_folder) std::filesystem::create_directories(s.options.output, ignored);
    if (!wav.empty() && korv_set_output(platform::utf8_to_utf16("wav:" + written).c_str()) != 0) {
        report_failure(file, "cannot use the output " + s.options.output);
        return Outcome::Failed;
    }
    const Outcome outcome = play_to_output(s, file, path, wav);
    if (in_folder) {
        if (outcome == Outcome::Played) {
            std::filesystem::rename(written, wav, ignored);
            if (!ignored) return outcome;
            report_failure(file, "cannot write " + wav);
        }
        std::filesystem::remove(written, ignored);
        return outcome == Outcome::Played ? Outcome::Failed : outcome;
    }
    // A song that could not be played leaves no empty WAV file behind.
    // Only a plain file is removed: never a link, device or pipe such as
    // /dev/stdout, whatever it leads to.
    if (outcome == Outcome::Failed && !wav.empty() &&
        std::filesystem::symlink_status(wav, ignored).type() == std::filesystem::file_type::regular)
        std::filesystem::remove(wav, ignored);
    return outcome;
}

// Standard input copied into an anonymous in-memory file, so that the probe
// and the engine can both read it by name, as they read any file.
class StandardInputCopy {
public:
    // Longer than any song the engine reads; also ends an endless input.
    static constexpr std::size_t MAX_BYTES = std::size_t{256} << 20;

    StandardInputCopy() : fd_(memfd_create("stdin", MFD_CLOEXEC)) {
        char chunk[65536];
        std::size_t total = 0;
        for (ssize_t n; fd_ >= 0 && (n = ::read(0, chunk, sizeof chunk)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            total += n > 0 ? static_cast<std::size_t>(n) : 0;
            if (n < 0 || total > MAX_BYTES || ::write(fd_, chunk, static_cast<std::size_t>(n)) != n)
                failed_ = true;
            if (failed_) break;
        }
    }
    ~StandardInputCopy() {
        if (fd_ >= 0) ::close(fd_);
    }
    StandardInputCopy(const StandardInputCopy&) = delete;
    StandardInputCopy& operator=(const StandardInputCopy&) = delete;

    bool ok() const { return fd_ >= 0 && !failed_; }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
    bool failed_ = false;
};

Outcome describe_file(Session& s, const std::string& file) {
    std::optional<StandardInputCopy> input;
    if (file == "-") {
        input.emplace();
        if (!input->ok()) {
            report_failure(file, "cannot read standard input (or it is longer than 256 MiB)");
            return Outcome::Failed;
        }
    } else if (!std::filesystem::exists(file)) {
        report_failure(file, "file not found");
        return Outcome::Failed;
    }
    const std::u16string path = platform::utf8_to_utf16(input ? input->path() : file);
    char16_t title[256] = {}, copyright[256] = {};
    korv_get_mid_info(path.c_str(), title, copyright);
    s.messages.clear();
    korv_set_output(u"null");
    korv_play(path.c_str());
    auto [events, samples] = s.messages.song_size();
    while (korv_get_status() != 0 && events < 0) {
        s.notifications.take(10);
        std::tie(events, samples) = s.messages.song_size();
    }
    const std::vector<LyricLine> lines =
        s.options.lyrics ? song_lyric_lines() : std::vector<LyricLine>{};
    korv_stop();
    wait_until_idle(s);
    if (events < 0) {
        const std::string reason = s.messages.last_error();
        report_failure(file, reason.empty() ? "not a MIDI file" : reason,
                       input ? input->path() : file);
        return Outcome::Failed;
    }
    std::printf(
        "%s\n  Title: %s\n  Copyright: %s\n  Length: %s (%ld samples at %d Hz)\n  Events: %ld\n",
        file.c_str(), platform::utf16_to_utf8(title).c_str(),
        platform::utf16_to_utf8(copyright).c_str(),
        clock_text(static_cast<int>(samples / s.rate)).c_str(), samples, s.rate, events);
    if (!lines.empty()) std::printf("  Lyrics:\n%s", lyrics_text(lines).c_str());
    return Outcome::Played;
}

// Applies the options over the engine's defaults; false after a message
// when the patch set cannot be used.
bool configure(Session& s) {
    const Options& o = s.options;
    EngineConfig config{};
    korv_get_configuration(&config);
    if (o.info) {
        // Describing a song needs no patches: no patch set is read, the
        // other settings (the rate above all) still apply.
        config.ConfigFile[0] = u'\0';
    } else if (o.config_file) {
        platform::copy_to_buffer(platform::utf8_to_utf16(*o.config_file), config.ConfigFile, 256);
    }
    config.Rate = o.rate.value_or(config.Rate);
    config.Buffers = o.buffers.value_or(config.Buffers);
    config.Voices = o.voices.value_or(config.Voices);
    config.Volume = o.volume.value_or(config.Volume);
    config.ThreadPriority = o.priority.value_or(config.ThreadPriority);
    config.Stereo = o.mono ? 0 : 1;
    config._16Bits = o.eight_bit ? 0 : 1;
    config.Pan = o.pan;
    config.Antialiasing = o.antialias;
    config.FreeInstrum = o.keep_instruments ? 0 : 1;
    if (o.reverb) {
        config.ReverbEnabled = 1;
        std::tie(config.ReverbDelay, config.ReverbRate) = *o.reverb;
    }
    if (o.surround) {
        config.SurroundEnabled = 1;
        config.SurroundRate = *o.surround;
    }
    const int32_t rc = korv_set_configuration(&config);
    korv_set_volume(config.Volume);
    korv_get_configuration(&config);
    s.rate = config.Rate;
    if (o.info) return true;
    const std::string name = platform::utf16_to_utf8(config.ConfigFile);
    if (rc == -1)
        std::fprintf(stderr, "korvplay: patch-set configuration %s not found\n", name.c_str());
    else if (rc == -2)
        std::fprintf(stderr, "korvplay: errors in the patch-set configuration %s\n", name.c_str());
    s.faulty_configuration = rc == -2;
    return rc == 0 || rc == -2; // what a faulty file defined before its error still plays
}

// Plays (or describes) every file until one asks to quit or finds no device.
int play_all(Session& session) {
    int status = 0;
    const std::vector<std::string>& files = session.options.files;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        session.next_file = i + 1 < files.size() ? &files[i + 1] : nullptr;
        const Outcome outcome =
            session.options.info ? describe_file(session, file) : play_file(session, file);
        if (outcome == Outcome::Failed) status = 1;
        if (outcome == Outcome::NoDevice) return NO_DEVICE_STATUS;
        if (outcome == Outcome::Quit) break;
    }
    return status;
}

bool renders_batch(const Options& options) {
    return !options.info && options.files.size() > 1 && renders_into_folder(options) &&
           options.jobs.value_or(2) > 1;
}

} // namespace

std::string partial_wav_target(const Options& options, const std::string& file) {
    return wav_target(options, file) + ".part";
}

int run(const Options& options) {
    if (renders_batch(options)) return render_batch(options);
    korv_init();
    Session session{options, {}, MessageLog(options.verbosity), {}};
    korv_set_parent_wnd(session.notifications.window());
    int status = configure(session) ? play_all(session) : 1;
    if (status == 0 && session.faulty_configuration) status = 1;
    // The player thread posts its last notification after the engine is
    // idle: only once korv_term has waited for it may the queue go.
    korv_term();
    korv_set_parent_wnd(nullptr);
    return status;
}

} // namespace korvplay
