// The "sdl" backend: plays through whatever sound server SDL2 finds
// (PipeWire, PulseAudio, ALSA, JACK). SDL's audio thread asks for sound;
// the queue fills its request, silence fills the rest. Pausing is the
// queue's own: SDL keeps asking and gets silence, so only what the server
// has already buffered still plays after a pause.
//
// SDL2 and the many libraries it brings along are loaded only when this
// backend is first used, so that a program rendering to a file or playing
// silently starts without them.
#include "wave_out_device.h"

#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// The SDL calls this backend makes, from the library loaded at first use.
struct SdlCalls {
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_GetNumAudioDevices) GetNumAudioDevices = nullptr;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
    decltype(&SDL_GetAudioDeviceStatus) GetAudioDeviceStatus = nullptr;
    bool loaded = false;
};

template <typename Call> bool find(void* library, const char* name, Call& call) {
    call = reinterpret_cast<Call>(dlsym(library, name));
    return call != nullptr;
}

SdlCalls load_sdl() {
    SdlCalls sdl;
    // Kept loaded for the life of the process, as a linked library would be.
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return sdl;
    sdl.loaded = find(library, "SDL_SetHint", sdl.SetHint) &&
                 find(library, "SDL_InitSubSystem", sdl.InitSubSystem) &&
                 find(library, "SDL_QuitSubSystem", sdl.QuitSubSystem) &&
                 find(library, "SDL_GetNumAudioDevices", sdl.GetNumAudioDevices) &&
                 find(library, "SDL_OpenAudioDevice", sdl.OpenAudioDevice) &&
                 find(library, "SDL_PauseAudioDevice", sdl.PauseAudioDevice) &&
                 find(library, "SDL_CloseAudioDevice", sdl.CloseAudioDevice) &&
                 find(library, "SDL_GetAudioDeviceStatus", sdl.GetAudioDeviceStatus);
    return sdl;
}

const SdlCalls& sdl_calls() {
    static const SdlCalls sdl = load_sdl();
    return sdl;
}

struct SdlStream {
    SDL_AudioDeviceID id = 0;
    uint8_t silence = 0;
    bool lost = false; // SDL has seen the device (or the server) go away
    Clock::duration request_time{};
    std::atomic<Clock::rep> last_sound{0}; // when a request last got sound
};

// Requests of about 50 ms: SDL asks the server to buffer about that much,
// which covers the scheduling hiccups of a busy desktop while keeping pause
// and resume quick. The engine's own buffers guard against slow rendering.
uint16_t request_frames(uint32_t rate) {
    uint16_t frames = 256;
    while (frames < rate / 20 && frames < 8192)
        frames *= 2;
    return frames;
}

void fill_request(void* user, Uint8* out, int length) {
    auto& device = *static_cast<WaveOut*>(user);
    auto& stream = *static_cast<SdlStream*>(device.stream);
    // A device that went away plays on into nothing: hand the queue back
    // and fail later writes so that the song ends instead.
    if (!stream.lost && sdl_calls().GetAudioDeviceStatus(stream.id) == SDL_AUDIO_STOPPED) {
        stream.lost = true;
        fail_device(device);
    }
    const auto bytes = static_cast<std::size_t>(length);
    const std::size_t taken = take_sound(device, out, bytes);
    if (taken > 0) stream.last_sound = Clock::now().time_since_epoch().count();
    std::memset(out + taken, stream.silence, bytes - taken);
    deliver_finished(device);
}

bool start_sdl_audio() {
    const SdlCalls& sdl = sdl_calls();
    if (!sdl.loaded) return false;
    sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl.SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Quaverly");
    return sdl.InitSubSystem(SDL_INIT_AUDIO) == 0;
}

uint32_t sdl_device_count() {
    if (!start_sdl_audio()) return 0;
    const int count = sdl_calls().GetNumAudioDevices(0);
    sdl_calls().QuitSubSystem(SDL_INIT_AUDIO);
    // -1: SDL cannot list the devices; its default device may still open.
    return count < 0 ? 1 : static_cast<uint32_t>(count);
}

WaveResult sdl_open(WaveOut& device, const std::string&) {
    auto* stream = new (std::nothrow) SdlStream;
    if (stream == nullptr) return WaveResult::failed;
    if (!start_sdl_audio()) {
        delete stream;
        return WaveResult::no_device;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(device.format.rate);
    wanted.format = device.format.bits_per_sample == 16 ? AUDIO_S16SYS : AUDIO_U8;
    wanted.channels = static_cast<Uint8>(device.format.channels);
    wanted.samples = request_frames(device.format.rate);
    wanted.callback = fill_request;
    wanted.userdata = &device;
    SDL_AudioSpec obtained{};
    device.stream = stream;
    // No changes allowed: SDL converts to whatever the server plays.
    const SdlCalls& sdl = sdl_calls();
    stream->id = sdl.OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (stream->id == 0) {
        sdl.QuitSubSystem(SDL_INIT_AUDIO);
        device.stream = nullptr;
        delete stream;
        return WaveResult::no_device;
    }
    stream->silence = obtained.silence;
    // Each request is filled ahead of the sound SDL is playing out.
    device.lead = obtained.samples;
    stream->request_time =
        std::chrono::microseconds(int64_t{obtained.samples} * 1'000'000 / device.format.rate);
    sdl.PauseAudioDevice(stream->id, 0);
    return WaveResult::ok;
}

// A buffer is handed back once SDL has taken its sound, while SDL and the
// server still hold up to two requests of it; closing drops what they hold,
// so the end of a song is given that long to play first.
void let_last_sound_play(const SdlStream& stream) {
    const Clock::time_point played_out =
        Clock::time_point(Clock::duration(stream.last_sound)) + 2 * stream.request_time;
    std::this_thread::sleep_until(played_out);
}

void sdl_close(WaveOut& device) {
    auto* stream = static_cast<SdlStream*>(device.stream);
    let_last_sound_play(*stream);
    sdl_calls().CloseAudioDevice(stream->id);
    sdl_calls().QuitSubSystem(SDL_INIT_AUDIO);
    delete stream;
    device.stream = nullptr;
}

} // namespace

const WaveOutBackend sdl_backend = {"sdl", sdl_device_count, sdl_open, sdl_close, false};

} // namespace platform
