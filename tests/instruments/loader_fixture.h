// What the instrument tests share: patch files written into a private
// folder, the engine's messages, and the output settings reset around each
// test.
#pragma once

#include "core/records.h"
#include "core/settings.h"
#include "instruments/patch_loader.h"
#include "message_log.h"
#include "patch_builder.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace test {

struct InstrumentFree {
    void operator()(korv::PatchInstrument* instrument) const { korv::instrument_free(instrument); }
};
using Instrument = std::unique_ptr<korv::PatchInstrument, InstrumentFree>;

// A patch of one 16-bit sample holding `frames`.
inline PatchSpec one_sample(const std::vector<int>& frames, uint8_t mode = korv::MODE_16BIT) {
    PatchSampleSpec sample;
    sample.data = pcm16(frames);
    sample.mode = mode;
    return PatchSpec{.samples = {sample}};
}

class LoaderTest : public ::testing::Test {
protected:
    LoaderTest() { reset_settings(); }
    ~LoaderTest() override { reset_settings(); }

    static void reset_settings() {
        korv::set_output_rate(22050);
        korv::settings.antialiasing = false;
    }

    std::string write(const PatchSpec& patch, const std::string& name = "test.pat") const {
        return dir.write(name, patch_file(patch));
    }

    Instrument load(const PatchSpec& patch, const korv::PatchOptions& options = {}) const {
        return Instrument(korv::patch_load(write(patch).c_str(), options));
    }

    // Loads a patch that must load and returns its first sample.
    const korv::PatchSample& load_sample(const PatchSpec& patch,
                                         const korv::PatchOptions& options = {}) {
        loaded = load(patch, options);
        EXPECT_NE(loaded, nullptr);
        static const korv::PatchSample none;
        return loaded ? loaded->samples[0] : none;
    }

    bool logged(int kind, int level, const std::string& text) const {
        for (const LoggedMessage& message : log.messages())
            if (message.kind == kind && message.level == level && message.text == text) return true;
        return false;
    }

    TempDir dir;
    MessageLog log;
    Instrument loaded;
};

} // namespace test
