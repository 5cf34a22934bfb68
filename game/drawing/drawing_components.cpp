/*
 * Adds the drawing components to the registry it is given, each under a string that matches its
 * class name. The string is separate from the type, so renaming a class does not change the name
 * it is registered under.
 */
#include "engine/scene/registry.h"
#include "game/drawing/bill_board_code.h"
#include "game/drawing/handle_ray_code.h"
#include "game/drawing/look_at_code.h"
#include "game/drawing/look_at_smooth_code.h"
#include "game/drawing/look_at_smooth_xz_code.h"
#include "game/drawing/look_point_code.h"
#include "game/drawing/mesh_create_code.h"

namespace game {

void registerDrawingComponents(engine::ComponentRegistry& registry) {
    registry.add<LookAtCode>("LookAtCode");
    registry.add<LookAtSmoothCode>("LookAtSmoothCode");
    registry.add<LookAtSmoothXZCode>("LookAtSmoothXZCode");
    registry.add<LookPointCode>("LookPointCode");
    registry.add<BillBoardCode>("BillBoardCode");
    registry.add<MeshCreateCode>("MeshCreateCode");
    registry.add<HandleRayCode>("HandleRayCode");
}

}  // namespace game
