#pragma once
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/scene/registry.h"

namespace engine {
class World;
}

namespace game {

/// The player's choice on data use, kept in the store as "kivo_optout" (1 opted out), and the
/// switches that apply it to every outside service. It keeps no state of its own.
class KivoOptOut {
public:
    /// Whether the player has opted out.
    static bool NeedOptOut(engine::World& world);
    /// Stores the choice at once and applies it to every service.
    static void SetNeedOptOut(engine::World& world, bool flg);
    /// Applies the stored choice.
    static void DoOptInOrOut(engine::World& world);
    /// Every service in turn: the ads, attribution, game analytics, social and engine analytics.
    static void DoOptOut(engine::World& world);
    static void DoOptIn(engine::World& world);

    static void MaxOptOut(engine::World& world);
    static void MaxOptIn(engine::World& world);
    static void TenjinOptOut(engine::World& world);
    static void TenjinOptIn(engine::World& world);
    static void GameAnalyticsOptOut(engine::World& world);
    static void GameAnalyticsOptIn(engine::World& world);
    /// The social service only switches once it reports that it is initialised.
    static void FacebookOptOut(engine::World& world);
    static void FacebookOptIn(engine::World& world);
    static void EngineAnalyticsOptOut(engine::World& world);
    static void EngineAnalyticsOptIn(engine::World& world);

    // Services this game does not carry: their switches do nothing.
    static void PushNotificationsOptOut(engine::World&) {}
    static void PushNotificationsOptIn(engine::World&) {}
    static void CrashReportsOptOut(engine::World&) {}
    static void CrashReportsOptIn(engine::World&) {}
    static void RemoteConfigOptOut(engine::World&) {}
    static void RemoteConfigOptIn(engine::World&) {}
    static void CloudSaveOptOut(engine::World&) {}
    static void CloudSaveOptIn(engine::World&) {}
};

/// The opt-out toggle of a settings screen. Hidden until the consent question has been settled;
/// its two faces show whether data collection is on.
class KivoOptOutButton : public engine::Behaviour {
public:
    engine::Ref<engine::Object> _mBtnOnObject;
    engine::Ref<engine::Object> _mBtnOffObject;

    static void describe(engine::FieldSet<KivoOptOutButton>& f);

    void awake() override;
    void start() override;
    void DrawToggle();
    void OnClick();
};

}  // namespace game
