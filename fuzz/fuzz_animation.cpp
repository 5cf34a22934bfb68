// Animation clips and controllers from anywhere: refused with a reason, or played on a small
// skeleton at any speed without reading outside their keys, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/anim/animation_library.h"
#include "engine/anim/animator.h"
#include "engine/anim/clip_player.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace {

/// A root with a few named descendants, as clips address them.
engine::Object& skeleton(engine::World& world) {
    engine::Object& root = world.createObject("root");
    engine::Object* parent = &root;
    for (const char* name : {"hips", "spine", "arm_L", "hand_L"}) {
        auto child = world.makeDetached(name);
        engine::Object* raw = child.get();
        world.adopt(std::move(child), parent);
        parent = raw;
    }
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input is the file; its length picks the playback speed, so every seed is a real file.
    static const float speeds[] = {1.0f, 0.0f, -1.0f, 7.5f, 1e30f, -1e30f, 3e38f, 0.001f};
    const float speed = speeds[size % 8];
    const std::string text(reinterpret_cast<const char*>(data), size);

    engine::World world;
    world.log().setEchoToStderr(false);
    engine::AnimationLibrary lib;
    std::string error;
    auto clip = lib.addClipFromText("fuzz", text, error);
    auto controller = lib.addControllerFromText("fuzz_ctl", text, error);
    if (!clip && !controller) return 0;

    engine::Object& root = skeleton(world);
    if (clip) {
        auto& player = root.addComponent<engine::ClipPlayer>();
        player.addClip(clip);
        player.play("fuzz");
        player.setSpeed("fuzz", speed);
        player.crossFade("fuzz", 0.1f);
    }
    if (controller) {
        auto& animator = root.addComponent<engine::Animator>();
        animator.setController(controller);
        animator.speed = speed;
        for (const auto& t : controller->transitions)
            if (!t.trigger.empty()) animator.setTrigger(t.trigger);
    }
    for (int i = 0; i < 30; ++i) world.frame(1.0 / 60.0);
    return 0;
}
