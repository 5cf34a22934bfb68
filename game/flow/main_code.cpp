/*
 * Keeps the saved progress in memory and in the key-value store, sets frame timing and sound at
 * start-up, and sends progress events to analytics. awake() registers the sounds and binds the
 * overlay handlers that start() and the buttons depend on. start() then loads the progress, counts
 * the launch and saves at once. loadData() and saveData() share a copy of the last saved stage
 * statuses, which decides which keys a save writes.
 */
#include "game/flow/main_code.h"

#include "engine/audio/audio_system.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/ui_system.h"
#include "game/flow/game_code.h"
#include "game/sounds/game_sounds.h"
#include "sdk/analytics.h"

namespace game {

// Ties the field names used in scene content to members. Run-time state is left out, so its values
// come from start() and the store.
void MainCode::describe(engine::FieldSet<MainCode>& f) {
    f.field("debug", &MainCode::debug)
        .field("prefabDrawToRigidbodyCode", &MainCode::prefabDrawToRigidbodyCode)
        .field("gaCode", &MainCode::gaCode)
        .field("tenjinCode", &MainCode::tenjinCode)
        .field("facebookCode", &MainCode::facebookCode)
        .field("fixAspectFor2DCamera", &MainCode::fixAspectFor2DCamera)
        .field("objectUICamera", &MainCode::objectUICamera)
        .field("objectStart", &MainCode::objectStart)
        .field("objectStage", &MainCode::objectStage)
        .field("objectLogo", &MainCode::objectLogo)
        .field("objectAnimGoodjob", &MainCode::objectAnimGoodjob)
        .field("objectAnimFailed", &MainCode::objectAnimFailed);
}

const std::string& MainCode::statusKey(int i) {
    // Built on the first call and kept for the run, so the returned reference stays valid.
    // statusKey(3) gives "data_stage_status[3]". The index is not checked: the caller must keep it
    // within 0 to 255.
    static const std::array<std::string, kStatusCount> keys = [] {
        std::array<std::string, kStatusCount> k;
        for (int n = 0; n < kStatusCount; ++n) k[static_cast<std::size_t>(n)] = "data_stage_status[" + std::to_string(n) + "]";
        return k;
    }();
    return keys[static_cast<std::size_t>(i)];
}

void MainCode::awake() {
    engine::Time& t = world().time();
    t.timeScale = 1.0f;
    t.targetFrameRate = 60;
    t.vSyncCount = 0;
    bindOverlayHandlers();
    addGameSounds(world().system<engine::AudioSystem>());
    world().system<engine::UiSystem>().setClickSound(sound::kTap);
    // The entry scene names it to start the outside services.
    world().system<engine::UiSystem>().actions().bind(*this, "MainCode.setupSDK",
                                                      [this] { engine::guarded([&] { setupSDK(); }); });
}

void MainCode::start() {
    // loadData() fills the progress fields again on both of its branches; the overlay flags and
    // current_stage keep the values set here.
    data_active_count = 0;
    hide = retry = finger = first = setting = full = next = false;
    current_stage = 1;
    data_current_stage = 0;
    data_dl_version.clear();
    data_stage_status.fill(0);
    loadData();
    // Counts this launch: a fresh store goes from 0 to 1, a stored 4 becomes 5. It has to follow
    // loadData(), which would overwrite it.
    data_active_count = data_active_count + 1;
    saveData();
    // The launch ends on the saved stage: it is read and prepared while the intro plays.
    world().prepareSceneAhead(GameCode::sceneName(data_current_stage));
    // The player's own preference, kept apart from the progress.
    sound_on_ = world().store().getInt(kPrefSound, 1) != 0;
    engine::AudioSystem& audio = world().system<engine::AudioSystem>();
    // Muting comes before the music starts, so a player who turned the sound off does not hear its
    // opening.
    audio.setMuted(!sound_on_);
    audio.playMusic(sound::kMusic, 0.35f);
    // Throws when the sound button is missing from the overlay, hence the guard.
    engine::guarded([&] { showSoundSetting(); });
}

void MainCode::loadData() {
    engine::KeyValueStore& store = world().store();
    // The copy of the last save may no longer match the store, so the next saveData() writes all
    // the statuses.
    saved_stage_status_known_ = false;
    // A "check" that is there but cannot be read still marks a store set up by an earlier
    // launch: its progress is kept, not reset.
    if (store.getInt("check", store.hasKey("check") ? 1 : 0) != 0) {
        log("=== CONTINUE DATA ===");
        data_active_count = store.getInt("data_active_count", 0);
        data_dl_version = store.getString("data_dl_version", "");
        data_current_stage = store.getInt("data_current_stage", 0);
        for (int i = 0; i < kStatusCount; ++i) data_stage_status[i] = store.getInt(statusKey(i), 0);
    } else {
        log("=== RESET DATA ===");
        // Makes later launches take the branch above. The other defaults stay in memory until
        // saveData() runs.
        store.setInt("check", 1);
        data_active_count = 0;
        // Records the version of the first launch; later launches read it back instead of taking
        // the current one.
        data_dl_version = world().application().version;
        data_current_stage = 1;
        data_stage_status.fill(0);
    }
}

void MainCode::saveData() {
    log("=== SAVE DATA ===");
    engine::KeyValueStore& store = world().store();
    store.setInt("data_active_count", data_active_count);
    store.setString("data_dl_version", data_dl_version);
    store.setInt("data_current_stage", data_current_stage);
    // 256 keys: looking each up costs more than the rest of a save, so only changes go in once
    // the store is known to hold the others (the first save also repairs unreadable ones).
    for (int i = 0; i < kStatusCount; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        // If only stage 5 went from 0 to 1 since the last save, one key is written and 255 are
        // skipped.
        if (saved_stage_status_known_ && saved_stage_status_[k] == data_stage_status[k]) continue;
        store.setInt(statusKey(i), data_stage_status[k]);
    }
    // Updated only after the loop, which still compares with the previous save. If a write throws,
    // the copy stays as it was and the next save tries again.
    saved_stage_status_ = data_stage_status;
    saved_stage_status_known_ = true;
}

// ---- progress events ----------------------------------------------------------------------

void MainCode::sendUACustomEvent_STR(const std::string& event_name, const std::string& data_name0,
                                     const std::string& data_param0) {
    log(event_name + "=" + data_name0 + ":" + data_param0);
    sdk::EventParams params;
    params.add(data_name0, data_param0);
    world().system<sdk::Analytics>().customEvent(event_name, params);
}

void MainCode::sendUACustomEvent_INT(const std::string& event_name, const std::string& data_name0,
                                     int data_param0) {
    log(event_name + "=" + data_name0 + ":" + std::to_string(data_param0));
    // The number goes to analytics as an int; only the log line turns it into text.
    sdk::EventParams params;
    params.add(data_name0, data_param0);
    world().system<sdk::Analytics>().customEvent(event_name, params);
}

void MainCode::sendUACustomEvent_INT_STR(const std::string& event_name, const std::string& data_name0,
                                         int data_param0, const std::string& data_name1,
                                         const std::string& data_param1) {
    // Event "e" with "a", 3, "b" and "x" logs "e=a:3,b:x".
    log(event_name + "=" + data_name0 + ":" + std::to_string(data_param0) + "," + data_name1 + ":" +
        data_param1);
    sdk::EventParams params;
    params.add(data_name0, data_param0);
    params.add(data_name1, data_param1);
    world().system<sdk::Analytics>().customEvent(event_name, params);
}

// The whole object is kept, so the other components on it survive scene loads too.
void DontDestroyCode::awake() { world().keepAcrossScenes(object()); }

}  // namespace game
