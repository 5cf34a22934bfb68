#pragma once
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/render/camera.h"
#include "engine/scene/registry.h"

namespace game {

/// Every frame, turns its object so that its forward axis points at the camera, world +y up.
class BillBoardCode : public engine::Behaviour {
public:
    engine::Ref<engine::Camera> camera;

    static void describe(engine::FieldSet<BillBoardCode>& f);
    void update() override;
};

}  // namespace game
