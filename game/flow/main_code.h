#pragma once
#include <array>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/scene/registry.h"

namespace sdk {
class Analytics;
}

namespace game {

class FixAspectFor2DCamera;

/// The application controller: lives for the whole run on the surviving "MainCode" object, holds
/// the in-memory copy of the saved progress, drives the overlay and sends progress events.
class MainCode : public engine::Behaviour {
public:
    static constexpr int kStatusCount = 256;

    // Content fields, in the order the scene declares them.
    bool debug = false;
    engine::Prefab prefabDrawToRigidbodyCode;
    engine::Ref<engine::Object> gaCode;
    engine::Ref<engine::Object> tenjinCode;
    engine::Ref<engine::Object> facebookCode;
    engine::Ref<engine::Object> fixAspectFor2DCamera;
    engine::Ref<engine::Object> objectUICamera;
    engine::Ref<engine::Object> objectStart;
    engine::Ref<engine::Object> objectStage;
    engine::Ref<engine::Object> objectLogo;
    engine::Ref<engine::Object> objectAnimGoodjob;
    engine::Ref<engine::Object> objectAnimFailed;

    // Run-time state.
    int current_stage = 1;
    bool first = false;
    bool setting = false;
    bool full = false;
    bool next = false;
    bool retry = false;
    bool finger = false;
    bool hide = false;
    int data_active_count = 0;
    std::string data_dl_version;
    int data_current_stage = 0;
    std::array<int, kStatusCount> data_stage_status{};

    static void describe(engine::FieldSet<MainCode>& f);

    void awake() override;
    void start() override;

    /// Fills the progress fields from the store, or initialises them on the first launch.
    void loadData();
    /// Sets every progress field in the store (the store commits at the end of the frame).
    void saveData();

    // Progress events to the engine's analytics service.
    void sendUACustomEvent_STR(const std::string& event_name, const std::string& data_name0,
                               const std::string& data_param0);
    void sendUACustomEvent_INT(const std::string& event_name, const std::string& data_name0, int data_param0);
    void sendUACustomEvent_INT_STR(const std::string& event_name, const std::string& data_name0,
                                   int data_param0, const std::string& data_name1,
                                   const std::string& data_param1);

    /// The store key of the status of stage I.
    static std::string statusKey(int i);

    // ---- overlay operations and button handlers (main_code_overlay.cpp) ----
    // (declared by the overlay's owner below this line)
};

/// Marks its own object to survive scene loads.
class DontDestroyCode : public engine::Behaviour {
public:
    void awake() override;
};

}  // namespace game
