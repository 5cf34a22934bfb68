/*
 * Keeps a list of named sound recipes and feeds one stereo mixer, whose output goes to an SDL
 * device or into a capture buffer. The mixer is made once, when a device is opened or capture
 * starts, and a sound's position in the list is also its number in the mixer. Single sounds go
 * straight to the mixer, while held loops are gathered during the frame and passed on in
 * lateUpdate. Without a mixer, requests are still counted and remembered.
 */
#include "engine/audio/audio_system.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "engine/audio/mixer.h"
#include "engine/core/world.h"
#include "engine/platform/sdl2/sdl_library.h"

namespace engine {

namespace {

/// The sound libraries that SDL tries in turn print their own complaints on standard error
/// (a machine without a sound card gets a screenful); the game says what came of it in its log.
#ifndef __EMSCRIPTEN__
class QuietStderr {
public:
    QuietStderr() {
        // Text already buffered must go out before the switch, or it would be lost in /dev/null.
        std::fflush(stderr);
        saved_ = dup(2);
        const int null = open("/dev/null", O_WRONLY);
        // If the old descriptor couldn't be saved there is no way back, so standard error is left
        // alone. After dup2, descriptor 2 stands by itself and the extra one can be closed.
        if (saved_ >= 0 && null >= 0) dup2(null, 2);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        // Flushed while descriptor 2 still points at /dev/null, so text buffered in the meantime
        // doesn't show up after the restore.
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, 2);
            close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};
#else
struct QuietStderr {};  // the browser's audio says nothing on a terminal
#endif

// SDL calls this from its own audio thread and gives the size in bytes. A stereo float frame takes
// 8, so 4096 bytes are 512 frames.
void mixInto(void* mixer, Uint8* stream, int bytes) {
    static_cast<Mixer*>(mixer)->render(reinterpret_cast<float*>(stream), bytes / int(2 * sizeof(float)));
}

}  // namespace

AudioSystem::AudioSystem(World& world) : System(world) {}

AudioSystem::~AudioSystem() { closeDevice(); }

// The callback holds a bare pointer to the mixer, so the device must close before the mixer goes.
// The destructor's body does this ahead of member destruction. Clearing device_ makes a second
// call harmless.
void AudioSystem::closeDevice() {
    if (!device_) return;
    SDL_CALL(SDL_CloseAudioDevice)(device_);
    SDL_CALL(SDL_QuitSubSystem)(SDL_INIT_AUDIO);
    device_ = 0;
}

void AudioSystem::addSound(const std::string& name, Recipe recipe) {
    if (Entry* e = entry(name)) {
        e->recipe = std::move(recipe);
        return;
    }
    entries_.push_back(Entry{name, std::move(recipe)});
}

bool AudioSystem::hasSound(std::string_view name) const { return entry(name) != nullptr; }

AudioSystem::Entry* AudioSystem::entry(std::string_view name) {
    for (Entry& e : entries_)
        if (e.name == name) return &e;
    return nullptr;
}

const AudioSystem::Entry* AudioSystem::entry(std::string_view name) const {
    for (const Entry& e : entries_)
        if (e.name == name) return &e;
    return nullptr;
}

int AudioSystem::index(std::string_view name) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == name) return int(i);
    return -1;
}

// Recipes are run here, once, so sounds must be added before this: a later addSound doesn't change
// the bank.
void AudioSystem::makeMixer() {
    if (mixer_) return;
    std::vector<std::shared_ptr<const Sound>> bank;
    bank.reserve(entries_.size());
    // An entry with no recipe gets an empty sound, which keeps bank positions equal to entry
    // positions.
    for (Entry& e : entries_) bank.push_back(std::make_shared<const Sound>(e.recipe ? e.recipe() : Sound{}));
    mixer_ = std::make_unique<Mixer>(std::move(bank), muted_ ? 0.0f : 1.0f);
    // Music asked for before there was a mixer is handed over now.
    if (musicIndex_ >= 0) mixer_->music(musicIndex_, musicGain_);
}

bool AudioSystem::openDevice() {
    if (device_) return true;
    if (std::string why; !sdl::load(&why)) {
        world().log().line("audio: no sound, " + why);
        return false;
    }
    int started = 0;
    {
        [[maybe_unused]] QuietStderr quiet;
        started = SDL_CALL(SDL_InitSubSystem)(SDL_INIT_AUDIO);
    }
    if (started != 0) {
        world().log().line(std::string("audio: no sound, the audio system did not start: ") + SDL_CALL(SDL_GetError)());
        return false;
    }
    // Made before the device opens, because the callback's userdata is the mixer itself.
    makeMixer();
    SDL_AudioSpec want{};
    want.freq = kAudioRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    // Short blocks keep effects close to what they answer; the browser needs longer ones.
#ifdef __EMSCRIPTEN__
    want.samples = 2048;
#else
    want.samples = 512;
#endif
    want.callback = mixInto;
    want.userdata = mixer_.get();
    SDL_AudioSpec have{};
    // SDL converts to what the device takes, so the mix keeps one rate and layout everywhere.
    {
        [[maybe_unused]] QuietStderr quiet;
        device_ = SDL_CALL(SDL_OpenAudioDevice)(nullptr, 0, &want, &have, 0);
    }
    if (!device_) {
        world().log().line(std::string("audio: no sound, no audio device: ") + SDL_CALL(SDL_GetError)());
        // Balances the successful SDL_InitSubSystem above; closeDevice won't do it, since device_
        // is still 0.
        SDL_CALL(SDL_QuitSubSystem)(SDL_INIT_AUDIO);
        return false;
    }
    world().log().line(std::string("audio: playing through ") + (SDL_CALL(SDL_GetCurrentAudioDriver)() ? SDL_CALL(SDL_GetCurrentAudioDriver)() : "?"));
    // SDL opens devices paused, so this call is what starts the sound, unless the world is paused.
    SDL_CALL(SDL_PauseAudioDevice)(device_, world().paused() ? 1 : 0);
    return true;
}

void AudioSystem::startCapture() {
    if (device_) return;
    capture_ = true;
    makeMixer();
}

void AudioSystem::play(std::string_view name, float gain, float rate, float pan) {
    Entry* e = entry(name);
    if (!e) {
        // A name no recipe knows is a slip in the code: said once, then quiet.
        const std::string n(name);
        if (std::find(unknown_.begin(), unknown_.end(), n) == unknown_.end()) {
            unknown_.push_back(n);
            world().log().line("audio: no sound named \"" + n + "\"");
        }
        return;
    }
    // Counted before the mixer and mute checks, so playCount also covers sounds nobody heard.
    ++e->plays;
    const long frame = world().time().frameCount;
    e->startsInFrame = e->frame == frame ? e->startsInFrame + 1 : 0;
    e->frame = frame;
    // Repeats within one frame get softer so they don't pile up: three plays at gain 1 go out at
    // 1, 0.6 and 0.36. The fading stops once the gain is 0.05 or less.
    for (int i = 0; i < e->startsInFrame && gain > 0.05f; ++i) gain *= 0.6f;
    if (mixer_ && !muted_) mixer_->play(int(e - entries_.data()), gain, rate, pan);
}

// A request lasts one frame, so a loop has to be held again each frame to keep sounding. With
// several calls in a frame the loudest gain wins, but the rate is that of the last call. Unknown
// names are ignored.
void AudioSystem::hold(std::string_view name, float gain, float rate) {
    if (Entry* e = entry(name)) {
        e->held = std::max(e->held, std::clamp(gain, 0.0f, 1.0f));
        e->heldRate = rate;
        if (e->held > 0.0f && !e->looping) {
            e->looping = true;
            const int i = int(e - entries_.data());
            // The looping flag keeps an entry from being listed twice, and inserting at the upper
            // bound keeps the list in entry order.
            looping_.insert(std::upper_bound(looping_.begin(), looping_.end(), i), i);
        }
    }
}

// The choice is stored even without a mixer, so makeMixer can start it later. An unknown name is
// stored as -1, which makeMixer passes over.
void AudioSystem::playMusic(std::string_view name, float gain) {
    musicIndex_ = index(name);
    musicGain_ = gain;
    if (mixer_) mixer_->music(musicIndex_, gain);
}

// While muted, new single sounds are dropped in play(), but held loops and music still reach the
// mixer.
void AudioSystem::setMuted(bool muted) {
    muted_ = muted;
    if (mixer_) mixer_->master(muted ? 0.0f : 1.0f);
}

int AudioSystem::playCount(std::string_view name) const {
    const Entry* e = entry(name);
    return e ? e->plays : 0;
}

// Gives the level settled at the last lateUpdate, not what has been held since.
float AudioSystem::heldLevel(std::string_view name) const {
    const Entry* e = entry(name);
    return e ? e->lastHeld : 0.0f;
}

void AudioSystem::lateUpdate(float) {
    bool quietened = false;
    for (const int i : looping_) {
        Entry& e = entries_[std::size_t(i)];
        e.lastHeld = e.held;
        // A loop let go is sent its 0 once.
        if (mixer_ && (e.held > 0.0f || e.sent > 0.0f)) {
            // Held at 0.5 and then let go, a loop sends 0.5, then 0 in the next update, and leaves
            // the list in that same update.
            mixer_->hold(i, e.held, e.heldRate);
            e.sent = e.held;
        }
        e.held = 0.0f;
        if (e.lastHeld == 0.0f && e.sent == 0.0f) {
            e.looping = false;
            quietened = true;
        }
    }
    // Removal waits until the loop over looping_ is done, as erasing inside it would break the
    // iteration.
    if (quietened) std::erase_if(looping_, [&](int i) { return !entries_[std::size_t(i)].looping; });
    if (!capture_ || !mixer_) return;
    // Unscaled time keeps the recording at real length when game time is slowed. The fraction is
    // carried over: 800.6 frames due renders 800 and leaves 0.6, so rounding never adds up to a
    // drift.
    captureDue_ += double(world().time().unscaledDeltaTime) * kAudioRate;
    const int frames = int(captureDue_);
    if (frames <= 0) return;
    captureDue_ -= frames;
    const std::size_t at = captured_.size();
    captured_.resize(at + std::size_t(frames) * 2);
    // The pointer is taken after the resize, which may have moved the buffer; at is the old end,
    // counted in floats, two per frame.
    mixer_->render(captured_.data() + at, frames);
}

void AudioSystem::applicationPaused(bool paused) {
    // In the background the device stops asking for sound; it picks up where it was.
    if (device_) SDL_CALL(SDL_PauseAudioDevice)(device_, paused ? 1 : 0);
}

void playSound(World& world, std::string_view name, float gain) { world.system<AudioSystem>().play(name, gain); }

}  // namespace engine
