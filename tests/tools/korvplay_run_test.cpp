// Runs the korvplay program on generated songs and checks what it says and writes.
#include "patch_builder.h"
#include "smf_builder.h"
#include "special_files.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The status stays -1 when the program did not exit by itself, for example when a signal ended it,
// so it cannot match an expected exit code.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs korvplay with `arguments` after setting `environment` (NAME=VALUE),
// standard input read from `input`.
Outcome run_korvplay(const std::vector<std::string>& arguments,
                     const std::string& environment = "KORV_OUTPUT=null",
                     const std::string& input = "/dev/null") {
    // Holds the two capture files. They are read while the return value is being built, before
    // this folder goes out of scope.
    test::TempDir capture;
    const std::string out = (capture.path() / "out").string(),
                      err = (capture.path() / "err").string();
    const pid_t pid = fork();
    // The child redirects its three standard streams and then becomes korvplay, so the test
    // process keeps its own streams and environment.
    if (pid == 0) {
        std::freopen(out.c_str(), "w", stdout);
        std::freopen(err.c_str(), "w", stderr);
        std::freopen(input.c_str(), "r", stdin);
        // putenv stores the pointer itself and makes no copy; the string belongs to the caller and
        // lives until execv replaces the process.
        putenv(const_cast<char*>(environment.c_str()));
        std::vector<char*> argv{const_cast<char*>(KORVPLAY)};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        execv(KORVPLAY, argv.data());
        // Reached only if execv fails. _exit leaves without running the exit handlers inherited
        // from the test process, and 127 matches none of the statuses expected in these tests.
        _exit(127);
    }
    int status = 0;
    // There is no time limit here: a korvplay that blocks also blocks the test.
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::read_file(out),
            test::read_file(err)};
}

// Gives each test a fresh folder with a one-patch configuration and a one-note song, so the
// program runs on generated files alone.
class KorvplayRun : public ::testing::Test {
protected:
    void SetUp() override {
        test::PatchSampleSpec sample;
        std::vector<int> frames(100);
        for (std::size_t i = 0; i < frames.size(); ++i)
            frames[i] = static_cast<int>(8000 * std::sin(0.3 * double(i)));
        sample.data = test::pcm16(frames);
        // The loop spans the whole sample. Its 100 frames are far shorter than the one-second
        // note, so the sound has to repeat to last.
        sample.loop_end = static_cast<uint32_t>(sample.data.size());
        sample.mode = korv::MODE_16BIT | korv::MODE_LOOPING;
        dir.write("p.pat", test::patch_file(test::PatchSpec{.samples = {sample}}));
        cfg = dir.write("p.cfg", "bank 0\n0 p.pat\n");
        // With 240 ticks to the beat and no tempo event, the MIDI default of half a second per
        // beat applies: 480 ticks are two beats, or one second. Lengths and sizes expected further
        // down rest on this.
        test::Track track;
        track.meta(0, 3, "Little tune")
            .meta(0, 2, "(c) nobody")
            .note_on(0, 0, 60, 100)
            .note_off(480, 0, 60)
            .end();
        song = dir.write("tune.mid", test::smf(0, 240, {track}));
    }
    test::TempDir dir;
    std::string cfg, song;
};

} // namespace

TEST_F(KorvplayRun, RendersToAWavFile) {
    const std::string wav = (dir.path() / "tune.wav").string();
    const Outcome r = run_korvplay({"-c", cfg, "-o", wav, song});
    EXPECT_EQ(r.status, 0) << r.err;
    // One second of song and the two-second tail, 22050 Hz 16-bit stereo, after a 44-byte header.
    EXPECT_EQ(std::filesystem::file_size(wav), 44u + 3 * 22050 * 4);
}

TEST_F(KorvplayRun, RendersSeveralFilesIntoAFolder) {
    const std::string second = dir.write("other.mid", test::read_file(song));
    // The trailing slash marks the output as a folder, which the test does not create itself.
    const Outcome r = run_korvplay({"-c", cfg, "-r", "8000", "--mono", "--8bit", "-o",
                                    (dir.path() / "out/").string(), song, second});
    EXPECT_EQ(r.status, 0) << r.err;
    // Mono 8-bit takes one byte per sample, so three seconds at 8000 Hz are 24000 bytes.
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "out" / "tune.wav"), 44u + 3 * 8000);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "out" / "other.wav"));
}

// Worker processes render what one process renders in turn, name the song
// that failed, and leave neither it nor a half-written file behind.
TEST_F(KorvplayRun, RendersABatchInWorkersAsInTurn) {
    const std::string second = dir.write("other.mid", test::read_file(song));
    const std::string junk = dir.write("junk.mid", "this is not a song");
    // The bad song stands in the middle, so the good one after it shows that a failure does not
    // end the batch.
    const std::vector<std::string> songs{song, junk, second};
    // File name to file contents, one map for the single-job run and one for the run with three
    // jobs.
    std::map<std::string, std::string> rendered[2];
    const std::string jobs[2] = {"1", "3"};
    for (int run = 0; run < 2; ++run) {
        const auto out = dir.path() / ("out" + jobs[run]);
        std::vector<std::string> arguments{"-c", cfg, "-j", jobs[run], "-o", out.string() + "/"};
        arguments.insert(arguments.end(), songs.begin(), songs.end());
        const Outcome r = run_korvplay(arguments);
        // One failed song is enough for status 1, although the other two are rendered.
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("korvplay: " + junk + ": "), std::string::npos) << r.err;
        for (const auto& entry : std::filesystem::directory_iterator(out))
            rendered[run][entry.path().filename().string()] = test::read_file(entry.path());
    }
    EXPECT_EQ(rendered[1].size(), 2u) << "tune.wav and other.wav only";
    EXPECT_TRUE(rendered[1].count("tune.wav") && rendered[1].count("other.wav"));
    // Compares names and bytes together, so the two-file check above holds for the single-job run
    // as well.
    EXPECT_EQ(rendered[0], rendered[1]);
}

TEST_F(KorvplayRun, ARefusedSongLeavesNoWavFile) {
    const std::string junk = dir.write("junk.mid", "this is not a song");
    const std::string wav = (dir.path() / "junk.wav").string();
    EXPECT_EQ(run_korvplay({"-c", cfg, "-o", wav, junk}).status, 1);
    EXPECT_FALSE(std::filesystem::exists(wav));
    // Through a link, the link and what it leads to stay.
    const std::string target = dir.write("kept.wav", "");
    const std::string link = (dir.path() / "link.wav").string();
    std::filesystem::create_symlink(target, link);
    EXPECT_EQ(run_korvplay({"-c", cfg, "-o", link, junk}).status, 1);
    // is_symlink looks at the link itself, while the check on the target shows that the file
    // behind it was not removed in its place.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(std::filesystem::exists(target));
}

TEST_F(KorvplayRun, PlaysOnTheSilentOutput) {
    // No -o is given, so the song goes to the output chosen by KORV_OUTPUT=null, the default
    // environment of run_korvplay.
    const Outcome r = run_korvplay({"-c", cfg, "-b", "2", song});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(KorvplayRun, FailuresSayWhy) {
    const std::string junk = dir.write("junk.mid", "this is not a song");
    // The message need only occur somewhere in the error output, so a case can leave out parts
    // such as the folder's path.
    struct Case {
        std::vector<std::string> arguments;
        std::string environment;
        int status;
        std::string message;
    };
    // The statuses tell the kinds of failure apart: 1 for a song or configuration that cannot be
    // used, 2 for a wrong argument, 3 for no sound device. In cut.mid the 14-byte file header and
    // 8-byte track header leave 8 of the 30 bytes for events, so the file stops four letters into
    // the title.
    const Case cases[] = {
        {{"-c", cfg, "missing.mid"},
         "KORV_OUTPUT=null",
         1,
         "korvplay: missing.mid: file not found"},
        {{"-c", cfg, junk}, "KORV_OUTPUT=null", 1, "korvplay: " + junk + ": Not a MIDI file!\n"},
        {{"-c", cfg, "/dev/zero"},
         "KORV_OUTPUT=null",
         1,
         "korvplay: /dev/zero: not a regular file\n"},
        {{"-c", cfg, dir.write("cut.mid", test::read_file(song).substr(0, 30))},
         "KORV_OUTPUT=null",
         1,
         "cut.mid: read_midi_event: the file ends inside an event\n"},
        {{"-c", cfg, song},
         "KORV_OUTPUT=nowhere",
         3,
         "no sound device: use -o to render to a file"},
        {{"-c", (dir.path() / "absent.cfg").string(), song}, "KORV_OUTPUT=null", 1, "not found"},
        {{"--bogus", song}, "KORV_OUTPUT=null", 2, "unknown option --bogus"},
    };
    for (const Case& c : cases) {
        const Outcome r = run_korvplay(c.arguments, c.environment);
        EXPECT_EQ(r.status, c.status) << c.message << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(KorvplayRun, InfoDescribesWithoutPlaying) {
    // No configuration is passed: describing a song needs no patches.
    const Outcome r = run_korvplay({"--info", song});
    EXPECT_EQ(r.status, 0) << r.err;
    // The length covers the song alone, 22050 samples or one second; the two-second tail in the
    // rendered files is not counted.
    const std::string description =
        "\n  Title: Little tune\n  Copyright: (c) nobody\n  Length: 0:01 "
        "(22050 samples at 22050 Hz)\n"
        "  Events: 4\n";
    EXPECT_EQ(r.out, song + description);
    // Standard input is read by --info as it is by playing.
    const Outcome piped = run_korvplay({"--info", "-"}, "KORV_OUTPUT=null", song);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, "-" + description);
    EXPECT_EQ(run_korvplay({"-c", cfg, "-"}, "KORV_OUTPUT=null", song).status, 0);
    // The configuration file serves as input that is plainly no MIDI data.
    const Outcome junk = run_korvplay({"--info", "-"}, "KORV_OUTPUT=null", cfg);
    EXPECT_EQ(junk.status, 1);
    EXPECT_EQ(junk.err, "korvplay: -: Not a MIDI file!\n");

    // 25 frames of 40 ticks: 5000 ticks last five seconds, whatever the tempo
    // (at 32000 Hz a tick is exactly 32 samples).
    test::Track timed;
    // The tempo change at tick 100 would alter the length if the ticks were counted in beats.
    timed.note_on(0, 0, 60, 100).tempo(100, 250000).note_off(4900, 0, 60).end();
    // In a time-code division the high byte is the negated frame rate: 0xE7 is -25 as a signed
    // byte, and 0x28 is 40 ticks per frame. That makes 1000 ticks a second.
    const std::string smpte = dir.write("smpte.mid", test::smf(0, 0xE728, {timed}));
    const Outcome time_code = run_korvplay({"--info", "-r", "32000", smpte});
    EXPECT_NE(time_code.out.find("Length: 0:05 (160000 samples at 32000 Hz)"), std::string::npos)
        << time_code.out;
}

// Neither playing nor describing waits on what is not a regular file.
TEST_F(KorvplayRun, SpecialFilesEndAtOnceWithTheReason) {
    for (const test::SpecialFile& special : test::make_special_files(dir, "song", ".mid")) {
        if (special.missing) continue; // "file not found", as before
        // Both ways of opening the song are tried, since playing and --info must refuse it with
        // the same words.
        for (const bool info : {false, true}) {
            std::vector<std::string> arguments = {"-c", cfg, special.path};
            if (info) arguments.insert(arguments.begin(), "--info");
            const Outcome r = run_korvplay(arguments);
            EXPECT_EQ(r.status, 1) << special.label;
            EXPECT_EQ(r.err, "korvplay: " + special.path + ": not a regular file\n")
                << special.label;
        }
    }
}

TEST_F(KorvplayRun, AFaultyConfigurationStillPlaysButFails) {
    // Written twice because the file has to name itself: the first write yields the path, the
    // second puts it into the source line.
    const std::string loop = dir.write("loop.cfg", "");
    dir.write("loop.cfg", "source " + loop + "\nbank 0\n0 p.pat\n");
    const std::string wav = (dir.path() / "loop.wav").string();
    const Outcome r = run_korvplay({"-c", loop, "-o", wav, song});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Probable source loop in configuration files\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("korvplay: errors in the patch-set configuration"), std::string::npos)
        << r.err;
    // A full-sized file shows that the lines after the faulty source were still read and the song
    // was rendered to its end.
    EXPECT_EQ(std::filesystem::file_size(wav), 44u + 3 * 22050 * 4);
}

TEST_F(KorvplayRun, VerbosityShowsTheEngineMessagesLineByLine) {
    const Outcome quiet = run_korvplay({"-c", cfg, "-o", (dir.path() / "q.wav").string(), song});
    // Without -v a successful render writes nothing at all to standard error.
    EXPECT_EQ(quiet.err, "");
    const Outcome chatty =
        run_korvplay({"-vv", "-c", cfg, "-o", (dir.path() / "c.wav").string(), song});
    // The newline on each side requires the message to fill a line of its own, not run on from
    // another.
    EXPECT_NE(chatty.err.find("\nFormat: 0  Tracks: 1  Divisions: 240\n"), std::string::npos)
        << chatty.err;
    EXPECT_NE(chatty.err.find("\nTrack name: Little tune\n"), std::string::npos);
    EXPECT_NE(chatty.err.find("\n4 supported events, 22050 samples\n"), std::string::npos);
    EXPECT_EQ(chatty.err.find("Trying to open"), std::string::npos); // that is level 3
}

namespace {

// Two lines of words, a syllable every half second, in a song of 3.5 s.
std::string sung_song() {
    test::Track track;
    track.meta(0, 3, "Star").note_on(0, 0, 60, 100);
    // The carriage return ends the first line of words. Syllables fall 240 ticks, half a second,
    // apart, so "lit", the fifth, comes at 2.0 s and "star" at 3.0 s; the note ends at 3.5 s.
    const char* syllables[] = {"Twin", "kle ", "twin", "kle\r", "lit", "tle ", "star"};
    for (int i = 0; i < 7; ++i)
        track.meta(i == 0 ? 0 : 240, 5, syllables[i]);
    return test::smf(0, 240, {track.note_off(240, 0, 60).end()});
}

} // namespace

TEST_F(KorvplayRun, LyricsAreShownWithTheInfoAndPrintedAsTheyAreSung) {
    const std::string sung = dir.write("star.mid", sung_song());
    const Outcome info = run_korvplay({"--info", "--lyrics", sung});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("  Lyrics:\nTwinkle twinkle\nlittle star\n"), std::string::npos)
        << info.out;

    const Outcome played = run_korvplay({"-c", cfg, "--lyrics", sung});
    EXPECT_EQ(played.status, 0) << played.err;
    // An exact match: while playing, standard output carries the words and nothing else.
    EXPECT_EQ(played.out, "Twinkle twinkle\nlittle star\n");
}

TEST_F(KorvplayRun, ARenderWithLyricsWritesAnLrcFileBesideTheWav) {
    const std::string sung = dir.write("star.mid", sung_song());
    const std::string wav = (dir.path() / "star.wav").string();
    const Outcome r = run_korvplay({"-c", cfg, "--lyrics", "-o", wav, sung});
    EXPECT_EQ(r.status, 0) << r.err;
    // The title comes from the track name, and each line is stamped with the time of its first
    // syllable: 0 s and 4 x 0.5 = 2 s.
    EXPECT_EQ(test::read_file((dir.path() / "star.lrc").string()),
              "[ti:Star]\n[00:00.00]Twinkle twinkle\n[00:02.00]little star\n");
    EXPECT_EQ(r.out, "") << "a rendered song's words go to the file";
    // Without --lyrics, or for a song without words, there is none.
    const std::string plain = (dir.path() / "plain.wav").string();
    // This song has no lyric events, so --lyrics has nothing to write.
    EXPECT_EQ(run_korvplay({"-c", cfg, "--lyrics", "-o", plain, song}).status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "plain.lrc"));
}
