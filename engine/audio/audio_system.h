#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/sound.h"
#include "engine/core/system.h"

namespace engine {

class Mixer;

/// The world's sound. Sounds are registered by name with a recipe that makes them (the game's
/// synthesiser) and made once, when an output first needs them; effects are started by name,
/// loops are held frame by frame, one piece of music plays in a loop, and one switch mutes it
/// all. The output is the platform's audio device, mixed on its own thread so that no frame
/// ever waits for sound; or none at all (headless and in tests: silent, the requests only
/// counted); or a capture that mixes on the game's thread, frame by frame, for tools and tests.
class AudioSystem : public System {
public:
    using Recipe = std::function<Sound()>;

    explicit AudioSystem(World& world);
    ~AudioSystem() override;

    /// Registers how to make the sound NAME (replacing an earlier recipe of that name). Sounds
    /// registered after an output has started are not heard.
    void addSound(const std::string& name, Recipe recipe);
    bool hasSound(std::string_view name) const;

    /// Makes the sounds and opens the platform's audio device; false, with a log line, when
    /// there is none (the game then stays silent).
    bool openDevice();
    /// Makes the sounds and, instead of a device, mixes at the end of every frame for the frame's
    /// real duration, keeping the stereo samples (left, right, ...) at `kAudioRate`.
    void startCapture();
    const std::vector<float>& captured() const { return captured_; }
    /// True once a device or a capture takes the mix.
    bool hasOutput() const { return mixer_ != nullptr; }

    /// Plays NAME once at GAIN (0..1), RATE times its pitch, PAN from -1 (left) to 1 (right).
    /// More starts of one sound in the same frame come softer, so a burst does not pile up.
    void play(std::string_view name, float gain = 1.0f, float rate = 1.0f, float pan = 0.0f);
    /// Keeps the looping sound NAME at GAIN for this frame; a loop no one holds in a frame fades out.
    void hold(std::string_view name, float gain, float rate = 1.0f);
    /// Plays NAME as the music, looping, at GAIN.
    void playMusic(std::string_view name, float gain);
    /// The player's switch: muted, nothing is heard (the music goes on silently).
    void setMuted(bool muted);
    bool muted() const { return muted_; }

    /// How often NAME was asked to play, muted or not, with or without an output.
    int playCount(std::string_view name) const;
    /// The level NAME was held at in the last frame (0 when not held).
    float heldLevel(std::string_view name) const;

    void lateUpdate(float dt) override;
    void applicationPaused(bool paused) override;

private:
    struct Entry {
        std::string name;
        Recipe recipe;
        int plays = 0;
        float held = 0.0f, heldRate = 1.0f;  // asked for during this frame
        float sent = 0.0f;                   // last level given to the mixer
        float lastHeld = 0.0f;               // what the last frame held
        long frame = -1;                     // the frame of the last start
        int startsInFrame = 0;
        bool looping = false;                // listed in looping_
    };
    Entry* entry(std::string_view name);
    const Entry* entry(std::string_view name) const;
    int index(std::string_view name) const;
    void makeMixer();
    void closeDevice();

    std::vector<Entry> entries_;
    // The entries a frame's end must visit, in order: those held in this frame or the last, or
    // still sounding in the mixer. Every other entry is quiet (nothing held, nothing sent).
    std::vector<int> looping_;
    std::unique_ptr<Mixer> mixer_;
    unsigned device_ = 0;
    bool capture_ = false;
    double captureDue_ = 0.0;
    std::vector<float> captured_;
    bool muted_ = false;
    int musicIndex_ = -1;
    float musicGain_ = 0.0f;
    std::vector<std::string> unknown_;  // names already reported as missing
};

/// Plays the sound NAME once in WORLD (see AudioSystem::play).
void playSound(World& world, std::string_view name, float gain = 1.0f);

}  // namespace engine
