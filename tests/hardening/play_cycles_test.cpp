// Repeated play/stop cycles leave no memory behind: what is allocated after
// a hundred cycles is what was allocated after the first few, and in the
// address sanitizer's build the leak checker finds nothing at exit.
#include "engine_fixture.h"

#include <malloc.h>

// The sanitizers' own count of the bytes in use, in their builds.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

using namespace std::chrono_literals;

constexpr int WARM_UP_CYCLES = 10;
constexpr int CYCLES = 100;
constexpr std::size_t ALLOWED_GROWTH = std::size_t{64} * 1024; // less than 700 bytes a cycle

std::size_t allocated_bytes() {
    if (__sanitizer_get_current_allocated_bytes != nullptr)
        return __sanitizer_get_current_allocated_bytes();
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd; // small blocks of every arena, and mapped ones
}

class PlayCycles : public test::EngineTest {
protected:
    // A song starts, a second one replaces it, and a stop ends that one.
    void cycle(const std::u16string& first, const std::u16string& second) {
        window.clear();
        korv_play(first.c_str());
        ASSERT_TRUE(window.wait_for(NOTIFY_PLAYING, 1, 10s));
        korv_play(second.c_str());
        ASSERT_TRUE(window.wait_for(NOTIFY_PLAYING, 2, 10s));
        korv_stop();
        ASSERT_TRUE(wait_until_idle(10s));
    }
};

TEST_F(PlayCycles, LeaveNoMemoryBehind) {
    // As fast as the songs render, with every buffer back at once on a stop.
    ASSERT_EQ(korv_set_output(u"wav:/dev/null"), 0);
    const std::u16string first = song_file("first", 20), second = song_file("second", 20);
    for (int i = 0; i < WARM_UP_CYCLES; ++i)
        ASSERT_NO_FATAL_FAILURE(cycle(first, second));
    const std::size_t before = allocated_bytes();
    for (int i = 0; i < CYCLES; ++i)
        ASSERT_NO_FATAL_FAILURE(cycle(first, second));
    const std::size_t after = allocated_bytes();
    EXPECT_LT(after, before + ALLOWED_GROWTH) << "before " << before << ", after " << after;
    std::printf("allocated after %d cycles: %zu bytes; after %d more: %zu bytes\n", WARM_UP_CYCLES,
                before, CYCLES, after);
}

} // namespace
