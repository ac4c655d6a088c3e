/*
 * Feeds argument lists to parse_arguments and checks the record or the refusal that comes back,
 * without starting the program. Lists that should be accepted go through a helper that reports a
 * refusal as a test failure; lists that should be refused are checked for an empty record, the
 * exit status and the message prefix.
 */
#include "options.h"

#include <gtest/gtest.h>

using namespace korvplay;

namespace {
// On a refusal the check fails with the parser's message and default options are returned, so the
// caller's own checks still run instead of reading an empty optional.
Options parsed(const std::vector<std::string>& arguments) {
    const Parsed p = parse_arguments(arguments);
    EXPECT_TRUE(p.options) << p.message;
    return p.options.value_or(Options{});
}
} // namespace

TEST(KorvplayArguments, EveryOptionReachesTheRecord) {
    const Options o = parsed({"-c",
                              "my.cfg",
                              "-r",
                              "44100",
                              "-b",
                              "8",
                              "-p",
                              "128",
                              "-A",
                              "120",
                              "--priority",
                              "1",
                              "--mono",
                              "--8bit",
                              "--pan",
                              "--antialias",
                              "--keep-instruments",
                              "--reverb=200,30",
                              "--surround=70",
                              "-vv",
                              "-v",
                              "-o",
                              "out/",
                              "a.mid",
                              "b.mid"});
    EXPECT_EQ(o.config_file, "my.cfg");
    EXPECT_EQ(o.rate, 44100);
    EXPECT_EQ(o.buffers, 8);
    EXPECT_EQ(o.voices, 128);
    EXPECT_EQ(o.volume, 120);
    EXPECT_EQ(o.priority, 1);
    EXPECT_TRUE(o.mono && o.eight_bit && o.pan && o.antialias && o.keep_instruments);
    EXPECT_EQ(o.reverb, (std::pair{200, 30}));
    EXPECT_EQ(o.surround, 70);
    // Repeated flags add up: two from -vv and one from -v.
    EXPECT_EQ(o.verbosity, 3);
    EXPECT_EQ(o.output, "out/");
    EXPECT_EQ(o.files, (std::vector<std::string>{"a.mid", "b.mid"}));
}

TEST(KorvplayArguments, DefaultsWhenOptionsTakeNoValue) {
    const Options o = parsed({"--reverb", "--surround", "--info", "-", "song.mid"});
    // A bare --reverb takes the pair 150,40 and leaves the next argument alone; a value has to be
    // attached with an equals sign.
    EXPECT_EQ(o.reverb, (std::pair{150, 40}));
    EXPECT_EQ(o.surround, 50);
    EXPECT_TRUE(o.info);
    // Without any -v the level stays at -1, which differs from an explicit count.
    EXPECT_EQ(o.verbosity, -1);
    // A lone dash is kept as a file name, in its place in the order, and not refused as an option.
    EXPECT_EQ(o.files, (std::vector<std::string>{"-", "song.mid"}));
}

TEST(KorvplayArguments, MistakesAreRefusedWithAMessage) {
    // The voice limits are tested from both sides: 0 and 129 fail here, while 128 is accepted in
    // the first test.
    const std::vector<std::string> cases[] = {
        {},                        // no file
        {"-r"},                    // missing value
        {"-r", "fast", "a.mid"},   // not a number
        {"--reverb=200", "a.mid"}, // one value of two
        {"--surround70", "a.mid"},
        {"--volume", "a.mid"},               // unknown option
        {"-o", "out.wav", "a.mid", "b.mid"}, // several files need a folder
        {"-p", "0", "a.mid"},                // voices out of range
        {"-p", "129", "a.mid"},
    };
    for (const auto& arguments : cases) {
        const Parsed p = parse_arguments(arguments);
        EXPECT_FALSE(p.options);
        EXPECT_EQ(p.status, 2);
        EXPECT_NE(p.message.find("korvplay: "), std::string::npos);
    }
    const Parsed help = parse_arguments({"--help"});
    // Help also comes back as a message, but with status 0 where mistakes give 2.
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.message.find("Usage: korvplay"), std::string::npos);
}
