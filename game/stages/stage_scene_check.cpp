/*
 * Examines stage scenes for missing or miswired objects and returns the faults as lines of text.
 * checkStageScenes builds one scene after another and hands its objects to a Checker, whose run
 * calls the checks in a fixed order; they all append to one list, and a fault in one check does
 * not stop the next. Stage number 0 stands for a bonus stage and changes which rule class is
 * expected.
 */
#include "game/stages/stage_scene_check.h"

#include <cctype>
#include <filesystem>
#include <functional>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/scene/content_library.h"
#include "game/actors/bat_code.h"
#include "game/actors/bear_code.h"
#include "game/actors/block_code.h"
#include "game/actors/bomb_code.h"
#include "game/actors/bridge_code.h"
#include "game/actors/chara_code.h"
#include "game/actors/settable_fields.h"
#include "game/actors/trigger_code.h"
#include "game/drawing/handle_ray_code.h"
#include "game/flow/game_code.h"
#include "game/stages/stage_codes.h"

namespace game {

namespace {

using engine::Object;

/// The stage number of a rule class name ("Stage12Code" gives 12), or 0.
const char* const kBonusRule = "BonusStageCode";

// Cuts off head and tail and accepts one to three digits without a leading zero: "Stage12Code" has
// 11 characters, so 11 - 5 - 4 = 2 are left, "12". "Stage07Code", "Stage1000Code" and
// "BonusStageCode" all give 0. The limit of three digits also keeps stoi within the range of int.
int ruleStage(const std::string& cls) {
    const std::string head = "Stage", tail = "Code";
    // At least one character must remain between head and tail: "StageCode" has exactly 5 + 4 = 9
    // and is turned away here, before the lengths are subtracted.
    if (cls.size() <= head.size() + tail.size() || cls.compare(0, head.size(), head) != 0 ||
        cls.compare(cls.size() - tail.size(), tail.size(), tail) != 0)
        return 0;
    const std::string digits = cls.substr(head.size(), cls.size() - head.size() - tail.size());
    if (digits.empty() || digits.size() > 3 || digits[0] == '0') return 0;
    // isdigit is defined only for unsigned char values and EOF, so a char that may be negative is
    // cast first.
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    return std::stoi(digits);
}

class Checker {
public:
    Checker(int stage, std::string file, const std::vector<std::unique_ptr<Object>>& roots)
        : stage_(stage), file_(std::move(file)), roots_(roots) {}

    // The order of these calls is the order of the faults in the result. The list is moved out at
    // the end, so a Checker is good for one run.
    std::vector<std::string> run() {
        controller();
        strokeCapture();
        looks();
        group("blocks", false);
        group("bridges", true);
        rule();
        actors();
        for (auto& f : checkSettableFields(file_, roots_)) faults_.push_back(f);
        return std::move(faults_);
    }

private:
    void fault(const std::string& where, const std::string& why) { faults_.push_back(file_ + ": " + where + ": " + why); }

    /// The object's path from its root; a name shared with a sibling gets its place ("blocks/block[2]").
    static std::string pathOf(const Object& o) {
        std::string own = o.name();
        if (const Object* p = o.parent()) {
            // same counts the siblings of this name and place is the object's own index among
            // them, from 0. For the children block, bridge, block, block, the last one ends with
            // same 3 and place 2, giving "block[2]".
            int same = 0, place = 0;
            for (std::size_t i = 0; i < p->childCount(); ++i) {
                if (p->child(i)->name() != o.name()) continue;
                if (p->child(i) == &o) place = same;
                ++same;
            }
            if (same > 1) own += "[" + std::to_string(place) + "]";
            return pathOf(*p) + "/" + own;
        }
        // A root has no parent to be counted under, so two roots of the same name yield the same
        // path.
        return own;
    }

    /// The first shown object of that name, in the order the game's own look-up takes.
    const Object* find(const std::string& name) const {
        // Depth first, a parent before its children. An object that is not active itself hides its
        // whole subtree, so a required object below it is reported as missing. The lambda is held
        // in a std::function so that it can call itself.
        std::function<const Object*(const Object&)> in = [&](const Object& o) -> const Object* {
            if (!o.activeSelf()) return nullptr;
            if (o.name() == name) return &o;
            for (std::size_t i = 0; i < o.childCount(); ++i)
                if (const Object* hit = in(*o.child(i))) return hit;
            return nullptr;
        };
        for (auto& r : roots_)
            if (const Object* hit = in(*r)) return hit;
        return nullptr;
    }

    /// Every component of class T in the scene, with its object.
    template <class T>
    void each(const std::function<void(const Object&, T&)>& visit) const {
        // Unlike find, this walk does not test activeSelf, so it also descends into objects that
        // are switched off.
        std::function<void(const Object&)> walk = [&](const Object& o) {
            std::vector<T*> found;
            o.getComponents(found);
            for (T* c : found) visit(o, *c);
            for (std::size_t i = 0; i < o.childCount(); ++i) walk(*o.child(i));
        };
        for (auto& r : roots_) walk(*r);
    }

    /// The named object's behaviour T, or null after reporting what is missing.
    template <class T>
    T* named(const std::string& name, const std::string& role) {
        const Object* o = find(name);
        if (!o) {
            fault(name, "missing (" + role + ")");
            return nullptr;
        }
        T* c = o->getComponent<T>();
        // The object's name doubles as the behaviour's name in the message, which holds as long as
        // callers pass an object named after its class.
        if (!c) fault(name, "carries no " + name + " behaviour (" + role + ")");
        return c;
    }

    // R can be any reference type that tests as a bool, so the differently typed fields of the
    // controller and the stroke capture share this check.
    template <class R>
    void needSet(const R& ref, const std::string& where, const std::string& role) {
        if (!ref) fault(where, "not set (" + role + ")");
    }

    void controller() {
        GameCode* g = named<GameCode>("GameCode", "the stage controller");
        if (!g) return;
        // The size is tested first, so that the two entries are indexed only when they exist.
        if (g->objectBGs.size() < 2 || !g->objectBGs[0] || !g->objectBGs[1])
            fault("GameCode", "GameCode.objectBGs needs both backgrounds, shown by the parity of the stage");
        needSet(g->objectHelp, "GameCode", "GameCode.objectHelp, the help marker under the character");
    }

    void strokeCapture() {
        HandleRayCode* h = named<HandleRayCode>("HandleRayCode", "the stroke capture");
        if (!h) return;
        needSet(h->prefabFinger, "HandleRayCode", "HandleRayCode.prefabFinger, the finger marker");
        needSet(h->meshCreateCode, "HandleRayCode", "HandleRayCode.meshCreateCode, the ribbon's builder");
        needSet(h->handleCamera, "HandleRayCode", "HandleRayCode.handleCamera, the camera the finger's rays come from");
        needSet(h->objectStart, "HandleRayCode", "HandleRayCode.objectStart, the start marker");
        needSet(h->objectEnd, "HandleRayCode", "HandleRayCode.objectEnd, the end marker");
        // The marker is tested before its TriggerCode is looked up, since the look-up dereferences
        // it; at most one of the two faults is reported.
        if (!h->objectMark) fault("HandleRayCode", "not set (HandleRayCode.objectMark, the tip marker)");
        else if (!h->objectMark->getComponent<TriggerCode>())
            fault(pathOf(*h->objectMark), "the tip marker carries no TriggerCode, so no stroke would mark anything");
    }

    void looks() {
        const Object* l = find("Looks");
        if (!l) {
            fault("Looks", "missing (characters, bats and bears turn toward its children LEFT, RIGHT and FRONT)");
            // The children can be looked up only through their parent, so one fault stands for all
            // three.
            return;
        }
        for (const char* side : {"LEFT", "RIGHT", "FRONT"})
            if (!l->findChild(side)) fault(pathOf(*l) + "/" + side, "missing (a facing target of every actor that turns)");
    }

    // Treats every direct child of the group as a piece, so a child without the expected behaviour
    // is itself a fault. Body and trigger are copied out of whichever behaviour the piece has,
    // which lets the tests after the branch serve blocks and bridges alike.
    void group(const std::string& name, bool bridges) {
        const Object* g = find(name);
        if (!g) {
            fault(name, std::string("missing (the release pass breaks the marked ") + (bridges ? "bridges" : "blocks") +
                            " among its children)");
            return;
        }
        for (std::size_t i = 0; i < g->childCount(); ++i) {
            const Object& piece = *g->child(i);
            const std::string at = pathOf(piece);
            engine::Ref<engine::Object> body, trigger;
            if (bridges) {
                auto* b = piece.getComponent<BridgeCode>();
                if (!b) {
                    fault(at, "carries no BridgeCode, so the release pass passes it over");
                    continue;
                }
                if (!isStrokeBridgeName(piece.name()))
                    fault(at, "the stroke marks only bridges named bridge or bridge_tumikiA to bridge_tumikiE");
                body = b->body;
                trigger = b->trigger;
            } else {
                auto* b = piece.getComponent<BlockCode>();
                if (!b) {
                    fault(at, "carries no BlockCode, so the release pass passes it over");
                    continue;
                }
                const bool bomb = piece.name() == "block_bomb";
                if (!bomb && !isStrokeBlockName(piece.name()))
                    fault(at, "the stroke marks only blocks named block, block_bridge or block_bridge_damage, and bombs "
                              "break only block_bomb");
                body = b->body;
                trigger = b->trigger;
                if (bomb) trigger = {};  // broken by a blast, never by the stroke
                if (bomb && !b->body) fault(at, "not set (BlockCode.body, the visible block)");
                // A bomb block is done here: its body was tested above with a message of its own,
                // and the trigger tests that follow concern only pieces the stroke can break.
                if (bomb) continue;
            }
            if (!body) fault(at, "not set (the piece's body, the part that shows and vanishes)");
            // A missing body lets the trigger tests go on, but a missing trigger ends them,
            // because all that follows dereferences it.
            if (!trigger) {
                fault(at, "not set (the piece's trigger, the volume the stroke crosses)");
                continue;
            }
            // Both the place and the name count: a "trigger" deeper inside the piece is reported,
            // and so is a direct child with another name. The volume test still runs afterwards,
            // so one trigger can give two faults.
            if (trigger->parent() != &piece || trigger->name() != "trigger")
                fault(pathOf(*trigger), "the stroke knows a piece by a direct child named \"trigger\"");
            // One collider marked as a trigger is enough, whatever solid ones sit beside it. An
            // object without colliders leaves this false and is reported.
            bool volume = false;
            std::vector<engine::Collider*> colliders;
            trigger->getComponents(colliders);
            for (auto* c : colliders) volume = volume || c->isTrigger();
            if (!volume) fault(pathOf(*trigger), "carries no trigger volume, so no stroke can cross it");
        }
    }

    /// REF must point at an object carrying T.
    template <class T>
    void needCarrying(const engine::Ref<Object>& ref, const std::string& where, const std::string& field,
                      const std::string& what) {
        // The description completes the sentence "which is not ...", so callers pass it with its
        // article, as in "a block".
        if (!ref) fault(where, "not set (" + field + ", " + what + ")");
        else if (!ref->getComponent<T>())
            fault(where, field + " points at " + pathOf(*ref) + ", which is not " + what);
    }

    // Gathers the scene's stage rules and judges the first one found. Its class has to match the
    // stage number before its references are looked at: stage 12 expects Stage12Code, stage 0
    // expects BonusStageCode.
    void rule() {
        std::vector<std::pair<const Object*, StageRule*>> rules;
        each<StageRule>([&](const Object& o, StageRule& r) {
            // The class name decides here, not the C++ type: a StageRule with any other name is
            // left out, and neither fills the place of the stage's rule nor counts as a second
            // one.
            if (ruleStage(r.className()) > 0 || r.className() == kBonusRule) rules.emplace_back(&o, &r);
        });
        // A stage outside the loop (a bonus stage) is won at the goal, by the bonus rule.
        const std::string expected = stage_ > 0 ? "Stage" + std::to_string(stage_) + "Code" : kBonusRule;
        const std::string which = stage_ > 0 ? "stage " + std::to_string(stage_) : "a stage outside the loop";
        if (rules.empty()) {
            fault("(scene)", "no stage rule; " + which + " needs one " + expected);
            return;
        }
        // Starts at 1 because the first rule in walk order is kept as the stage's own; each
        // further one is a fault, and the first is still checked below.
        for (std::size_t i = 1; i < rules.size(); ++i)
            fault(pathOf(*rules[i].first), "a second stage rule (" + rules[i].second->className() +
                                               "); a stage has exactly one");
        const Object& o = *rules[0].first;
        StageRule& r = *rules[0].second;
        const std::string at = pathOf(o);
        if (r.className() != expected) {
            fault(at, r.className() + " in the scene of " + which + "; its rule class is " + expected);
            return;  // its references are another stage's
        }
        needCarrying<CharaCode>(r.objectChara, at, expected + ".objectChara", "the player's character");
        // An unset reference has already been reported by the line above, so only a set one is
        // asked for its name.
        if (r.objectChara && r.objectChara->name() != "chara")
            fault(pathOf(*r.objectChara), "the player's character is known to every hazard only as \"chara\"");
        if (auto* s1 = dynamic_cast<Stage1Code*>(&r))
            needCarrying<BlockCode>(s1->objectBlock, at, expected + ".objectBlock", "a block");
        // This also matches Stage27Code, which derives from EnemyDownRule, so stage 27 passes
        // through this test and through its own further down.
        if (auto* e = dynamic_cast<EnemyDownRule*>(&r))
            needCarrying<CharaCode>(e->objectCharaEnemy, at, expected + ".objectCharaEnemy", "a character");
        if (auto* s26 = dynamic_cast<Stage26Code*>(&r)) {
            needCarrying<BlockCode>(s26->objectBlock0, at, expected + ".objectBlock0", "a block");
            needCarrying<BlockCode>(s26->objectBlock1, at, expected + ".objectBlock1", "a block");
            needCarrying<BlockCode>(s26->objectBlock2, at, expected + ".objectBlock2", "a block");
            needCarrying<BatCode>(s26->objectBat, at, expected + ".objectBat", "a bat");
        }
        if (auto* s27 = dynamic_cast<Stage27Code*>(&r)) {
            // Single empty slots are allowed and skipped; only a list with nothing set is a fault.
            // An entry pointing at something other than a block still counts as set, and
            // needCarrying reports it under its slot number.
            bool any = false;
            for (std::size_t i = 0; i < s27->objectBlock.size(); ++i) {
                if (!s27->objectBlock[i]) continue;
                any = true;
                needCarrying<BlockCode>(s27->objectBlock[i], at,
                                        expected + ".objectBlock[" + std::to_string(i) + "]", "a block");
            }
            if (!any) fault(at, expected + ".objectBlock lists no block, so the enemy never takes aim");
        }
    }

    // Bears and bombs are optional, so a scene without them passes. Those present are tested
    // wherever they sit in the tree, including under objects that are switched off.
    void actors() {
        each<BearCode>([&](const Object& o, BearCode&) {
            if (o.name() != "bear") fault(pathOf(o), "a bear is known to traps and bombs only as \"bear\"");
        });
        each<BombCode>([&](const Object& o, BombCode& b) {
            if (!b.body) fault(pathOf(o), "not set (BombCode.body, the visible bomb)");
            if (!b.objectEffectEx) fault(pathOf(o), "not set (BombCode.objectEffectEx, the explosion)");
            if (!b.objectEffectFire) fault(pathOf(o), "not set (BombCode.objectEffectFire, the burning fuse)");
        });
    }

    int stage_;
    std::string file_;
    // Not owned: the caller's vector has to outlive the Checker. checkStageScene meets this by
    // using a temporary within a single statement.
    const std::vector<std::unique_ptr<Object>>& roots_;
    std::vector<std::string> faults_;
};

}  // namespace

std::vector<std::string> checkStageScene(int stage, const std::string& file,
                                         const std::vector<std::unique_ptr<engine::Object>>& roots) {
    return Checker(stage, file, roots).run();
}

// Goes through the numbered stages first and then through the bonus scenes found on disk. A
// numbered stage absent from the library is a fault, whereas bonus scenes are checked only if they
// exist, since no count of them is expected.
std::vector<std::string> checkStageScenes(engine::World& world, engine::ContentLibrary& library) {
    std::vector<std::string> faults;
    for (int n = 1; n <= GameCode::kStageCount; ++n) {
        const std::string name = GameCode::sceneName(n);
        const std::string file = "scenes/" + name + ".json";
        if (!library.has(name)) {
            faults.push_back(file + ": missing (the loop plays stage1 to stage" + std::to_string(GameCode::kStageCount) +
                             ")");
            continue;
        }
        // Declared inside the loop, so the objects of one stage are released before the next scene
        // is built.
        std::vector<std::unique_ptr<engine::Object>> roots;
        std::string error;
        if (!library.build(world, name, roots, error)) continue;
        for (auto& f : checkStageScene(n, file, roots)) faults.push_back(f);
    }
    // Bonus stages, outside the loop: "bonus" followed by their number.
    std::error_code ec;
    // The error code makes a directory that cannot be opened an empty range instead of an
    // exception, and then no bonus scene is checked. Directory entries come in no specified order,
    // so neither do the faults of the bonus scenes.
    for (auto& e : std::filesystem::directory_iterator(library.contentDir() + "/scenes", ec)) {
        const std::string name = e.path().stem().string();
        // rfind starting at 0 can match only at the very beginning, which makes it a prefix test:
        // "bonus3" passes, "mybonus3" does not. The extension is compared exactly, including its
        // case.
        if (e.path().extension() != ".json" || name.rfind("bonus", 0) != 0 || GameCode::inLoop(name)) continue;
        std::vector<std::unique_ptr<engine::Object>> roots;
        std::string error;
        if (!library.build(world, name, roots, error)) continue;
        for (auto& f : checkStageScene(0, "scenes/" + name + ".json", roots)) faults.push_back(f);
    }
    return faults;
}

}  // namespace game
