/*
 * Builds the JSON text of one jointed figure, to be placed in a scene's object list. Small lambdas
 * write the text of a bone, a capsule and the two kinds of joint, and the bones are then put
 * together from the tips inward, because a bone's text contains that of its children. The root
 * object carries only the ActiveRagdoll; the eleven bones hang below it from the pelvis, with a
 * total mass of 11.8.
 */
#pragma once
// A small humanoid ragdoll for the physics tests: pelvis, spine, head, arms with elbows and legs
// with knees, standing with its feet 0.2 above the floor.
#include <string>

namespace physics_test {

// The name goes into the JSON unescaped, so it must hold no quotes or backslashes. Bone names are
// fixed, so two figures in one scene would share them.
inline std::string ragdollJson(const std::string& name, float x, float y) {
    auto bone = [](const std::string& n, const std::string& pos, float mass, const std::string& collider,
                   const std::string& joint, const std::string& children) {
        std::string s = R"({"name":")" + n + R"(","position":)" + pos + R"(,"components":[{"class":"Rigidbody","mass":)" +
                        std::to_string(mass) + R"(,"angularDrag":0.3},)" + collider;
        // An empty joint adds no comma, which would otherwise trail in the component list. The
        // pelvis uses this, as it has no bone above it to be joined to.
        if (!joint.empty()) s += "," + joint;
        s += "]";
        if (!children.empty()) s += R"(,"children":[)" + children + "]";
        return s + "}";
    };
    // Direction 0 lays the capsule along x for the arms, 1 along y for the legs. The centre is
    // offset so that the bone's origin, where it is jointed, lies at the capsule's end.
    auto capsule = [](const std::string& center, int dir, float h, float r) {
        return R"({"class":"CapsuleCollider","center":)" + center + R"(,"direction":)" + std::to_string(dir) +
               R"(,"height":)" + std::to_string(h) + R"(,"radius":)" + std::to_string(r) + "}";
    };
    auto cone = [](const std::string& axis) {
        return R"({"class":"RagdollJoint","type":"ConeTwist","axis":)" + axis + R"(,"swing1":30,"swing2":30,"twist":15})";
    };
    auto hinge = [](const std::string& axis, float lo, float hi) {
        return R"({"class":"RagdollJoint","type":"Hinge","axis":)" + axis + R"(,"low":)" + std::to_string(lo) +
               R"(,"high":)" + std::to_string(hi) + "}";
    };
    // The arms point opposite ways along x, so the elbow ranges are mirrored, 0 to 120 and -120 to
    // 0, to bend both forearms to the same side.
    const std::string armL = bone("armL", "[-0.22,0.25,0]", 0.5f, capsule("[-0.14,0,0]", 0, 0.3f, 0.05f), cone("[-1,0,0]"),
                                  bone("foreArmL", "[-0.3,0,0]", 0.4f, capsule("[-0.13,0,0]", 0, 0.28f, 0.045f),
                                       hinge("[0,1,0]", 0, 120), ""));
    const std::string armR = bone("armR", "[0.22,0.25,0]", 0.5f, capsule("[0.14,0,0]", 0, 0.3f, 0.05f), cone("[1,0,0]"),
                                  bone("foreArmR", "[0.3,0,0]", 0.4f, capsule("[0.13,0,0]", 0, 0.28f, 0.045f),
                                       hinge("[0,1,0]", -120, 0), ""));
    const std::string head = bone("head", "[0,0.35,0]", 1.0f, R"({"class":"SphereCollider","center":[0,0.12,0],"radius":0.12})",
                                  cone("[0,1,0]"), "");
    const std::string spine = bone("spine", "[0,0.12,0]", 2.0f, R"({"class":"BoxCollider","center":[0,0.15,0],"size":[0.32,0.3,0.18]})",
                                   cone("[0,1,0]"), head + "," + armL + "," + armR);
    auto leg = [&](const std::string& side, float sx) {
        return bone("leg" + side, "[" + std::to_string(sx) + ",-0.1,0]", 1.2f, capsule("[0,-0.22,0]", 1, 0.44f, 0.07f),
                    cone("[0,-1,0]"),
                    bone("shin" + side, "[0,-0.45,0]", 0.8f, capsule("[0,-0.22,0]", 1, 0.44f, 0.06f),
                         hinge("[1,0,0]", -120, 0), ""));
    };
    const std::string pelvis = bone("pelvis", "[0,0,0]", 3.0f, R"({"class":"BoxCollider","size":[0.34,0.2,0.2]})", "",
                                    spine + "," + leg("L", -0.1f) + "," + leg("R", 0.1f));
    return R"({"name":")" + name + R"(","position":[)" + std::to_string(x) + "," + std::to_string(y) +
           R"(,0],"components":[{"class":"ActiveRagdoll"}],"children":[)" + pelvis + "]}";
}

}  // namespace physics_test
