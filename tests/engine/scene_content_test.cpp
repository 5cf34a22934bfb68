// Scene and template files: field binding, references, template copies, scene loads with
// survivors, and the faults a bad file is refused for.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/scene/content_library.h"
#include "store_test_dir.h"

using engine::Object;
using engine::World;

namespace {

// Turns JSON scene and template text into live objects, then checks their fields, references and
// lifetimes, and how a world moves from one scene to the next. Three small components serve as
// instruments: Probe holds the fields to bind and records what awake saw, Keeper makes its object
// outlive a scene change, and Loader asks for a scene from its first update. They are registered
// in one shared registry that the content libraries are built with. SceneTest works from text in
// memory, either built directly or served to the world through TextScenes. SceneBaseTest writes
// bases, scenes and templates into a temporary folder, which covers file lookup, merging and
// repeated loads.
class Probe : public engine::Behaviour {
public:
    enum class Shade { Light = 0, Dark = 1, Deep = 2 };
    int PARAM_SKIN = 0;
    Shade shade = Shade::Light;
    float speed = 0.0f;
    bool flag = false;
    std::string label;
    glm::vec3 offset{0.0f};
    std::vector<int> list;
    engine::Ref<Object> objectTarget;
    engine::Ref<Probe> peer;
    engine::Prefab prefabEffect;
    // Starts at -1, a value no test writes into PARAM_SKIN, so an awake that saw the default 0 can
    // be told from one that never ran.
    int awakeSeenSkin = -1;

    // The strings are the keys a scene file may use; any other key on the component is refused as
    // an unknown field. The extra Shade::Deep is the last value accepted, which gives the range 0
    // to 2 in the error text, so an enumerator added after Deep must be named here as well.
    static void describe(engine::FieldSet<Probe>& f) {
        f.field("PARAM_SKIN", &Probe::PARAM_SKIN)
            .field("shade", &Probe::shade, Shade::Deep)
            .field("speed", &Probe::speed)
            .field("flag", &Probe::flag)
            .field("label", &Probe::label)
            .field("offset", &Probe::offset)
            .field("list", &Probe::list)
            .field("objectTarget", &Probe::objectTarget)
            .field("peer", &Probe::peer)
            .field("prefabEffect", &Probe::prefabEffect);
    }
    void awake() override { awakeSeenSkin = PARAM_SKIN; }
};

class Keeper : public engine::Behaviour {
public:
    void awake() override { world().keepAcrossScenes(object()); }
};

/// Asks for the scene named in "scene" on its first update, as a launcher does.
class Loader : public engine::Behaviour {
public:
    std::string scene;
    static void describe(engine::FieldSet<Loader>& f) { f.field("scene", &Loader::scene); }
    // The flag belongs to the instance, so a scene that is built again brings a new Loader that
    // asks again. The tests for endless reloads depend on this.
    void update() override {
        if (!asked_) world().loadScene(scene);
        asked_ = true;
    }

private:
    bool asked_ = false;
};

const engine::ComponentRegistry& registry() {
    // Filled on the first call and then shared, so the libraries of all the fixtures here see the
    // same three class names.
    static engine::ComponentRegistry r = [] {
        engine::ComponentRegistry reg;
        reg.add<Probe>("Probe");
        reg.add<Keeper>("Keeper");
        reg.add<Loader>("Loader");
        return reg;
    }();
    return r;
}

/// Scenes held as text, built through the real loader.
class TextScenes : public engine::SceneSource {
public:
    explicit TextScenes(engine::ContentLibrary& lib) : lib_(lib) {}
    bool has(const std::string& name) const override { return scenes.count(name) > 0; }
    // Relies on has() being true for the name: scenes.at throws std::out_of_range for one that is
    // not in the map.
    bool build(World& w, const std::string& name, std::vector<std::unique_ptr<Object>>& roots,
               std::string& error) override {
        // Counted before the text is parsed, so a build that fails is counted too.
        ++builds[name];
        return lib_.buildFromText(w, name + ".json", scenes.at(name), roots, error);
    }
    std::map<std::string, std::string> scenes;
    std::map<std::string, int> builds;

private:
    engine::ContentLibrary& lib_;
};

class SceneTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so lib must stay above scenes, which
    // keeps a reference to it. The folder need not exist, because these tests hand over their
    // scenes and templates as text.
    SceneTest() : lib("/nonexistent", registry()), scenes(lib) {
        world.log().setEchoToStderr(false);
        // Capturing lets the tests search the log for refusals and failures, while the line above
        // keeps those expected messages off the test output.
        world.log().setCapture(true);
        world.setSceneSource(&scenes);
    }
    bool build(const std::string& text, std::string& error) {
        std::vector<std::unique_ptr<Object>> roots;
        bool ok = lib.buildFromText(world, "t.json", text, roots, error);
        // Done even after a failed build, so anything left half built would show up in
        // world.roots(), which the bad-file tests expect to be empty.
        world.adoptAll(std::move(roots));
        return ok;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(1.0 / 60.0);
    }
    World world;
    engine::ContentLibrary lib;
    TextScenes scenes;
};

TEST_F(SceneTest, FieldsAndReferencesAreBoundBeforeAwake) {
    std::string err;
    ASSERT_TRUE(lib.addTemplateFromText("fx", R"({"object": {"name": "fx"}})", err)) << err;
    // "A" refers to "B" before the text has reached it, so references can only be settled once the
    // later objects are known. Inside a scene a path starts at a root name, as in "B/Inner".
    ASSERT_TRUE(build(R"({"objects": [
        {"name": "A", "position": [1, 2, 3], "components": [{"class": "Probe", "PARAM_SKIN": 3, "shade": 2,
          "speed": 1.5, "flag": true, "label": "hi", "offset": [0, 1, 0], "list": [4, 5],
          "objectTarget": {"ref": "B/Inner"}, "peer": {"ref": "B"}, "prefabEffect": {"template": "fx"}}]},
        {"name": "B", "components": [{"class": "Probe"}], "children": [{"name": "Inner", "active": false}]}
    ]})", err)) << err;
    Object* a = world.find("A");
    ASSERT_NE(a, nullptr);
    auto* p = a->getComponent<Probe>();
    EXPECT_EQ(p->awakeSeenSkin, 3);
    EXPECT_EQ(p->shade, Probe::Shade::Deep);
    EXPECT_FLOAT_EQ(p->speed, 1.5f);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->label, "hi");
    EXPECT_EQ(p->list, (std::vector<int>{4, 5}));
    // "Inner" is inactive, and a reference to it must bind all the same.
    EXPECT_EQ(p->objectTarget.get()->name(), "Inner");
    // The file names only the object "B"; the type of the field decides that its Probe is what
    // gets bound.
    EXPECT_EQ(p->peer.get(), world.find("B")->getComponent<Probe>());
    ASSERT_TRUE(p->prefabEffect);
    EXPECT_FLOAT_EQ(a->transform().position().z, 3.0f);
}

TEST_F(SceneTest, TemplateCopiesGetTheirOwnInnerReferences) {
    std::string err;
    auto t = lib.addTemplateFromText("pair", R"({"object": {"name": "pair",
        "components": [{"class": "Probe", "objectTarget": {"ref": "child"}}],
        "children": [{"name": "child"}]}})", err);
    ASSERT_TRUE(t) << err;
    // glm::quat takes w first, so (1, 0, 0, 0) is the identity rotation.
    Object* one = world.spawn(*t, {1, 0, 0}, glm::quat(1, 0, 0, 0));
    Object* two = world.spawn(*t, {2, 0, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_TRUE(one && two);
    // Within a template a path starts below the template's own root. Comparing pointers on both
    // copies catches a reference that still points into the template or into the other copy.
    EXPECT_EQ(one->getComponent<Probe>()->objectTarget.get(), one->findChild("child"));
    EXPECT_EQ(two->getComponent<Probe>()->objectTarget.get(), two->findChild("child"));
    EXPECT_FLOAT_EQ(two->transform().position().x, 2.0f);
}

TEST_F(SceneTest, ACopyInASceneTunesTheTemplatesOwnComponents) {
    std::string err;
    ASSERT_TRUE(lib.addTemplateFromText("actor", R"({"object": {"name": "actor",
        "components": [{"class": "Probe", "PARAM_SKIN": 1, "label": "kept"}]}})", err)) << err;
    // An entry whose class the template's object already has changes that component, and one whose
    // class it lacks is added. So Probe stays single with PARAM_SKIN going from 1 to 4 and its
    // unmentioned label kept, while Keeper is new.
    ASSERT_TRUE(build(R"({"objects": [{"template": "actor", "name": "armed",
        "components": [{"class": "Probe", "PARAM_SKIN": 4}, {"class": "Keeper"}]}]})", err)) << err;
    Object* a = world.find("armed");
    ASSERT_NE(a, nullptr);
    std::vector<Probe*> probes;
    a->getComponents(probes);
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0]->PARAM_SKIN, 4);
    // Awake must see 4 and not the template's 1, so the scene's values have to be applied before
    // awake runs.
    EXPECT_EQ(probes[0]->awakeSeenSkin, 4);
    EXPECT_EQ(probes[0]->label, "kept");
    EXPECT_NE(a->getComponent<Keeper>(), nullptr);
}

TEST_F(SceneTest, ATemplateCanBeAVariantOfAnotherThatSetsAField) {
    std::string err;
    auto base = lib.addTemplateFromText("actor", R"({"object": {"name": "actor",
        "components": [{"class": "Probe", "PARAM_SKIN": 1, "label": "kept", "objectTarget": {"ref": "child"}}],
        "children": [{"name": "child"}]}})", err);
    ASSERT_TRUE(base) << err;
    auto variant = lib.addTemplateFromText("actor_skin4", R"({"object": {"template": "actor",
        "components": [{"class": "Probe", "PARAM_SKIN": 4}]}})", err);
    ASSERT_TRUE(variant) << err;
    Object* v = world.spawn(*variant, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    Object* b = world.spawn(*base, {1, 0, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_TRUE(v && b);
    // "actor_skin4" is only the name the template is looked up by. The variant gives its object no
    // name, so the one from "actor" stays.
    EXPECT_EQ(v->name(), "actor");
    std::vector<Probe*> probes;
    v->getComponents(probes);
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0]->PARAM_SKIN, 4);
    EXPECT_EQ(probes[0]->awakeSeenSkin, 4);
    EXPECT_EQ(probes[0]->label, "kept");
    // The reference is inherited from "actor", yet it must lead to the child of this copy.
    EXPECT_EQ(probes[0]->objectTarget.get(), v->findChild("child"));
    // Building the variant must not write its 4 back into the template it came from.
    EXPECT_EQ(b->getComponent<Probe>()->PARAM_SKIN, 1);
}

struct BadFile {
    // Also becomes the name of the test case, so no two entries may be equal once their
    // punctuation and spaces are replaced.
    const char* what;
    const char* text;
    const char* expected;  // part of the message
};

class BadSceneTest : public SceneTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadSceneTest, IsRefusedWithFilePathAndReason) {
    std::string err;
    EXPECT_FALSE(build(GetParam().text, err));
    EXPECT_NE(err.find("t.json"), std::string::npos) << err;
    EXPECT_NE(err.find(GetParam().expected), std::string::npos) << err;
    // A refused file must leave nothing behind, not even the objects that came before the fault.
    EXPECT_TRUE(world.roots().empty());
}

// The expected texts pin the path as well as the reason, with indices counted from zero: in [1, 2,
// "x"] the fault is at list[2]. The shade limits follow from the last value given in
// Probe::describe, and 9999999999 fails because a 32-bit int ends at 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadSceneTest,
    ::testing::Values(
        BadFile{"not json", "{", "not valid JSON"},
        BadFile{"no objects", R"({"things": []})", "$"},
        BadFile{"idea that is not a sentence", R"({"idea": 3, "objects": []})", "$.idea: expected a sentence"},
        BadFile{"unknown class", R"({"objects": [{"name": "a", "components": [{"class": "Nope"}]}]})",
                "$.objects[0].components[0].class: unknown class \"Nope\""},
        BadFile{"unknown field", R"({"objects": [{"name": "a", "components": [{"class": "Probe", "skin": 1}]}]})",
                "$.objects[0].components[0].skin: unknown field"},
        BadFile{"wrong type", R"({"objects": [{"name": "a", "components": [{"class": "Probe", "PARAM_SKIN": "x"}]}]})",
                "$.objects[0].components[0].PARAM_SKIN: expected an integer"},
        BadFile{"enumeration past its last value", R"({"objects": [{"name": "a", "components": [{"class": "Probe", "shade": 3}]}]})",
                "$.objects[0].components[0].shade: expected an integer from 0 to 2, got 3"},
        BadFile{"negative enumeration", R"({"objects": [{"name": "a", "components": [{"class": "Probe", "shade": -1}]}]})",
                "shade: expected an integer from 0 to 2, got -1"},
        BadFile{"float for int", R"({"objects": [{"name": "a", "components": [{"class": "Probe", "PARAM_SKIN": 1.5}]}]})",
                "PARAM_SKIN"},
        BadFile{"bad list element",
                R"({"objects": [{"name": "a"}, {"name": "b", "children": [{"name": "c", "components": [{"class": "Probe", "flag": true}, {"class": "Probe", "list": [1, 2, "x"]}]}]}]})",
                "$.objects[1].children[0].components[1].list[2]: expected"},
        BadFile{"dangling reference",
                R"({"objects": [{"name": "a", "children": [{"name": "b", "components": [{"class": "Probe", "objectTarget": {"ref": "a/zz"}}]}]}]})",
                "$.objects[0].children[0].components[0].objectTarget: dangling reference"},
        BadFile{"reference to the wrong component",
                R"({"objects": [{"name": "a", "components": [{"class": "Probe", "peer": {"ref": "b"}}]}, {"name": "b"}]})",
                "no component of the referenced type"},
        BadFile{"missing template", R"({"objects": [{"name": "a", "components": [{"class": "Probe", "prefabEffect": {"template": "none"}}]}]})",
                "no template named"},
        BadFile{"template name escaping the folder", R"({"objects": [{"template": "../../etc/passwd"}]})",
                "bad template name"},
        BadFile{"bad position", R"({"objects": [{"name": "a", "position": [1, 2]}]})", "$.objects[0].position"},
        BadFile{"unknown object key", R"({"objects": [{"name": "a", "colour": 1}]})", "$.objects[0].colour: unknown key"},
        BadFile{"nameless object", R"({"objects": [{}]})", "needs a \"name\""},
        BadFile{"int out of range", R"({"objects": [{"name": "a", "components": [{"class": "Probe", "PARAM_SKIN": 9999999999}]}]})",
                "out of 32-bit range"}),
    [](const auto& p) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "int out of
        // range" becomes "int_out_of_range". The cast is needed because isalnum is undefined for
        // negative char values.
        std::string n = p.param.what;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST_F(SceneTest, SceneLoadHappensAtTheEndOfTheFrameAndSurvivorsStay) {
    scenes.scenes["one"] = R"({"objects": [{"name": "Keep", "components": [{"class": "Keeper"}]}, {"name": "Gone"}]})";
    scenes.scenes["two"] = R"({"objects": [{"name": "Fresh", "components": [{"class": "Probe"}]}]})";
    ASSERT_TRUE(world.loadSceneNow("one"));
    // A Ref turns false once its object is destroyed, which makes it a witness for when the old
    // scene really goes.
    engine::Ref<Object> gone(world.find("Gone"));
    // This only records the request. The old scene must stay whole until the frame has ended, or
    // objects still being updated would vanish under the code that asked.
    world.loadScene("two");
    EXPECT_TRUE(gone);
    EXPECT_EQ(world.sceneName(), "one");
    frames(1);
    EXPECT_EQ(world.sceneName(), "two");
    EXPECT_FALSE(gone);
    EXPECT_NE(world.find("Keep"), nullptr);
    Object* fresh = world.find("Fresh");
    ASSERT_NE(fresh, nullptr);
    auto* p = fresh->getComponent<Probe>();
    EXPECT_EQ(p->awakeSeenSkin, 0);  // awake has run
}

TEST_F(SceneTest, UnknownOrBrokenSceneKeepsTheCurrentOne) {
    scenes.scenes["one"] = R"({"objects": [{"name": "Here"}]})";
    scenes.scenes["broken"] = R"({"objects": [{"name": "x", "components": [{"class": "Nope"}]}]})";
    ASSERT_TRUE(world.loadSceneNow("one"));
    world.loadScene("nowhere");
    frames(1);
    EXPECT_EQ(world.sceneName(), "one");
    EXPECT_NE(world.find("Here"), nullptr);
    // A failed load is reported twice: in the log, and in sceneLoadError, which keeps the message
    // until a load succeeds.
    EXPECT_TRUE(world.log().contains("scene load failed: no scene named \"nowhere\""));
    EXPECT_EQ(world.sceneLoadError(), "scene load failed: no scene named \"nowhere\"");
    // This name exists but its build fails, so the new roots have to be complete before the
    // current scene is given up.
    world.loadScene("broken");
    frames(1);
    EXPECT_EQ(world.sceneName(), "one");
    EXPECT_NE(world.find("Here"), nullptr);
    EXPECT_NE(world.sceneLoadError().find("Nope"), std::string::npos) << world.sceneLoadError();
    // The next load that works clears it.
    world.loadScene("one");
    frames(1);
    EXPECT_EQ(world.sceneLoadError(), "");
}

TEST_F(SceneTest, ASceneThatReloadsItselfIsRefusedNotLooped) {
    scenes.scenes["loop"] = R"({"objects": [{"name": "L", "components": [{"class": "Loader", "scene": "loop"}]}]})";
    ASSERT_TRUE(world.loadSceneNow("loop"));
    frames(50);
    // Each new Loader asks in its first update, so with no guard 50 frames would add up to 50
    // builds to the first one. The limit of 2 leaves room for the first load and a single reload.
    EXPECT_LE(scenes.builds["loop"], 2) << "reloaded every frame";
    EXPECT_TRUE(world.log().contains(
        "scene load refused: \"loop\" loads itself again before running a frame, and would for ever"));
    EXPECT_NE(world.find("L"), nullptr) << "the scene stays";
}

TEST_F(SceneTest, AReloadOnceASceneHasRunIsAllowed) {
    // A stage played again after a loss reloads itself; so may a scene that settles on its
    // first frame which copy of itself to show (once).
    scenes.scenes["stage"] = R"({"objects": [{"name": "S"}]})";
    ASSERT_TRUE(world.loadSceneNow("stage"));
    // Asked before the scene has run a single frame, which is the case allowed once; the later
    // reloads each come after ten frames.
    world.loadScene("stage");
    frames(1);
    frames(10);
    for (int i = 0; i < 3; ++i) {
        world.loadScene("stage");
        frames(10);
    }
    // One build from loadSceneNow, one from the early reload and three from the loop. The empty
    // log below shows that none of them was refused.
    EXPECT_EQ(scenes.builds["stage"], 5);
    EXPECT_EQ(world.log().captured(), std::vector<std::string>{});
}

TEST_F(SceneTest, ASceneWhoseKeptObjectsAreStillHereIsNotLoadedAgain) {
    scenes.scenes["entry"] = R"({"objects": [{"name": "App", "components": [{"class": "Keeper"}]},
        {"name": "Go", "components": [{"class": "Loader", "scene": "next"}]}]})";
    scenes.scenes["next"] = R"({"objects": [{"name": "Back", "components": [{"class": "Loader", "scene": "entry"}]}]})";
    ASSERT_TRUE(world.loadSceneNow("entry"));
    // "Go" leads to "next", whose "Back" asks for "entry" again. Since "App" was kept and is still
    // alive, that request is refused and "next" stays.
    frames(30);
    EXPECT_EQ(world.sceneName(), "next");
    EXPECT_EQ(scenes.builds["entry"], 1) << "entry -> next -> entry would go round for ever";
    EXPECT_TRUE(world.log().contains(
        "scene load refused: \"entry\" is already loaded: its \"App\" stays across scenes, and loading it "
        "again would make a second one"));
    // Once what it kept is gone, it may come again.
    world.find("App")->destroy();
    // Lets the destruction take effect before "entry" is asked for. "Back" has already used its
    // one request, so it does not ask again here.
    frames(1);
    world.loadScene("entry");
    // The load comes at the end of this frame, so the new "Go" has not had an update yet and the
    // world is still in "entry" when it is checked.
    frames(1);
    EXPECT_EQ(world.sceneName(), "entry");
    EXPECT_NE(world.find("App"), nullptr);
}

// --- a shared base ---------------------------------------------------------------------------

/// A content folder on disk with one base, "frame": a holder, a group and a probe pointing into
/// the group.
class SceneBaseTest : public ::testing::Test {
protected:
    // dir is declared before lib, so its path is ready when the library is built. The "bases"
    // folder must exist before writeBase can put a file in it.
    SceneBaseTest() : lib(dir.path(), registry()) {
        world.log().setEchoToStderr(false);
        std::filesystem::create_directories(dir.file("bases"));
        writeBase(kBase);
    }
    // "Watcher" refers to "Own", which the base itself does not contain. A scene on this base has
    // to supply that object with a Probe, or the build fails with a dangling reference.
    static constexpr const char* kBase = R"({"objects": [
            {"name": "Holder", "components": [{"class": "Probe", "PARAM_SKIN": 1, "label": "base",
              "objectTarget": {"ref": "group"}}]},
            {"name": "group", "children": [{"name": "first"}]},
            {"name": "Watcher", "components": [{"class": "Probe", "peer": {"ref": "Own"}}]}
        ]})";
    void writeBase(const std::string& text) { store_testing::writeBytes(dir.file("bases/frame.json"), text); }
    // The scene text is passed in memory under the file name "scenes/s.json", which is what error
    // messages show; only the base is read from disk.
    bool build(const std::string& text, std::string& error) {
        std::vector<std::unique_ptr<Object>> roots;
        bool ok = lib.buildFromText(world, "scenes/s.json", text, roots, error);
        world.adoptAll(std::move(roots));
        return ok;
    }
    store_testing::TempDir dir;
    World world;
    engine::ContentLibrary lib;
};

TEST_F(SceneBaseTest, FileBuildsOnItsBaseExtendingItsObjects) {
    std::string err;
    // Root objects are matched by name: "group" and "Holder" extend those of the base, and "Own"
    // matches none and is added after them. New children go behind the ones the base gave, so
    // "second" follows "first".
    ASSERT_TRUE(build(R"({"base": "frame", "objects": [
        {"name": "group", "children": [{"name": "second"}]},
        {"name": "Holder", "position": [2, 0, 0], "components": [{"class": "Probe", "PARAM_SKIN": 5}]},
        {"name": "Own", "components": [{"class": "Probe", "objectTarget": {"ref": "group/first"}}]}
    ]})", err)) << err;
    ASSERT_EQ(world.roots().size(), 4u);  // the base's three, then the file's own
    EXPECT_EQ(world.roots()[3]->name(), "Own");
    Object* group = world.find("group");
    ASSERT_EQ(group->childCount(), 2u);
    EXPECT_EQ(group->child(0)->name(), "first");
    EXPECT_EQ(group->child(1)->name(), "second");
    // The file tunes the base's component in place: one probe, its other fields kept.
    Object* holder = world.find("Holder");
    std::vector<Probe*> probes;
    holder->getComponents(probes);
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0]->PARAM_SKIN, 5);
    EXPECT_EQ(probes[0]->awakeSeenSkin, 5);
    EXPECT_EQ(probes[0]->label, "base");
    // Only the base sets this reference, so it must survive the file's change to PARAM_SKIN.
    EXPECT_EQ(probes[0]->objectTarget.get(), group);
    EXPECT_FLOAT_EQ(holder->transform().position().x, 2.0f);
    // References cross between the two files both ways.
    EXPECT_EQ(world.find("Own")->getComponent<Probe>()->objectTarget.get(), group->child(0));
    EXPECT_EQ(world.find("Watcher")->getComponent<Probe>()->peer.get(), world.find("Own")->getComponent<Probe>());
}

TEST_F(SceneBaseTest, FaultsNameTheFileTheyAreIn) {
    struct Case {
        const char* what;
        const char* base;  // null: the fixture's
        const char* text;
        const char* expected;
    };
    // The file named in the message is the one at fault, and its indices count within that file
    // alone: "Watcher" is objects[2] of the base whatever the scene adds. A base that names a base
    // of its own is refused.
    const Case cases[] = {
        {"no such base", nullptr, R"({"base": "none", "objects": []})", "scenes/s.json: $.base: bases/none.json cannot be read"},
        {"base name escaping the folder", nullptr, R"({"base": "../x", "objects": []})", "scenes/s.json: $.base"},
        {"fault inside the base", R"({"objects": [{"name": "x", "components": [{"class": "Nope"}]}]})",
         R"({"base": "frame", "objects": []})", "bases/frame.json: $.objects[0].components[0].class: unknown class"},
        {"base naming a base", R"({"base": "frame", "objects": []})", R"({"base": "frame", "objects": []})",
         "bases/frame.json: $: expected"},
        {"template over a base object", nullptr, R"({"base": "frame", "objects": [{"template": "t", "name": "group"}]})",
         "scenes/s.json: $.objects[0].template: \"group\" is an object of the base"},
        {"dangling reference in the file", nullptr,
         R"({"base": "frame", "objects": [{"name": "Own", "components": [{"class": "Probe", "objectTarget": {"ref": "group/zz"}}]}]})",
         "scenes/s.json: $.objects[0].components[0].objectTarget: dangling reference"},
        {"base missing what it refers to", nullptr, R"({"base": "frame", "objects": []})",
         "bases/frame.json: $.objects[2].components[0].peer: dangling reference \"Own\""},
    };
    for (const Case& c : cases) {
        // Written anew in each round because an earlier case may have replaced it. The library is
        // shared by all rounds, so it also has to notice that the file changed.
        writeBase(c.base ? c.base : kBase);
        std::string err;
        EXPECT_FALSE(build(c.text, err)) << c.what;
        EXPECT_NE(err.find(c.expected), std::string::npos) << c.what << ": " << err;
        EXPECT_TRUE(world.roots().empty()) << c.what;
    }
}

}  // namespace

// Scenes are parsed once and kept; a file that changes on disk is read again, so an edited scene
// never comes back stale.
TEST_F(SceneBaseTest, AKeptSceneIsReadAgainOnceItsFileChanges) {
    std::filesystem::create_directories(dir.file("scenes"));
    // The built roots are never given to the world; they die with the lambda, and only the first
    // root's name comes out.
    auto load = [&] {
        std::vector<std::unique_ptr<Object>> roots;
        std::string err;
        EXPECT_TRUE(lib.build(world, "s", roots, err)) << err;
        return roots.empty() ? std::string() : roots.front()->name();
    };
    store_testing::writeBytes(dir.file("scenes/s.json"), R"({"objects": [{"name": "before"}]})");
    EXPECT_EQ(load(), "before");
    // The file is unchanged here, so this is the load that can use the kept scene.
    EXPECT_EQ(load(), "before");
    // The new text differs in length too, so the two versions can be told apart even if both
    // writes get the same timestamp.
    store_testing::writeBytes(dir.file("scenes/s.json"), R"({"objects": [{"name": "after, longer"}]})");
    EXPECT_EQ(load(), "after, longer");
    // A kept scene must not stand in for a file that is gone.
    std::filesystem::remove(dir.file("scenes/s.json"));
    std::vector<std::unique_ptr<Object>> roots;
    std::string err;
    EXPECT_FALSE(lib.build(world, "s", roots, err));
    EXPECT_NE(err.find("scenes/s.json: cannot be read"), std::string::npos) << err;
}

/// One line for each object of a built tree: its name, flags, pose and probe values, references by name.
void describeTree(const Object& o, const std::string& indent, std::string& out) {
    // Only w and y of the rotation are written, which is enough for the turns about the y axis
    // used in the test below.
    const auto& t = o.transform();
    auto v = [](const glm::vec3& x) { return std::to_string(x.x) + "," + std::to_string(x.y) + "," + std::to_string(x.z); };
    out += indent + o.name() + " active " + std::to_string(o.activeSelf()) + " layer " + std::to_string(o.layer()) +
           " at " + v(t.localPosition()) + " turn " + std::to_string(t.localRotation().w) + "," +
           std::to_string(t.localRotation().y) + " scale " + v(t.localScale());
    std::vector<Probe*> probes;
    o.getComponents(probes);
    for (const Probe* p : probes) {
        // A "-" stands for an empty reference or prefab, tested first so that none is followed
        // while empty. Addresses are left out because they differ from load to load and would
        // spoil the comparison of two trees.
        out += " | probe " + std::to_string(p->PARAM_SKIN) + " " + std::to_string(p->speed) + " " + p->label + " " +
               v(p->offset) + " list " + std::to_string(p->list.size()) + " target " +
               (p->objectTarget ? p->objectTarget.get()->name() : "-") + " peer " +
               (p->peer ? p->peer.get()->object().name() : "-") + " effect " +
               (p->prefabEffect ? p->prefabEffect->name() : "-") + " enabled " + std::to_string(p->enabled());
    }
    out += "\n";
    for (std::size_t i = 0; i < o.childCount(); ++i) describeTree(*o.child(i), indent + "  ", out);
}

// A scene loaded again is built from what its first load prepared: the same objects and values
// as the first time, each load with its own copies and references into its own objects.
TEST_F(SceneBaseTest, ASceneLoadedAgainBuildsTheSameObjectsAfresh) {
    std::filesystem::create_directories(dir.file("scenes"));
    std::filesystem::create_directories(dir.file("templates"));
    // The path "." means the object that holds the component, so the peer of each copy must be
    // that copy's own Probe.
    store_testing::writeBytes(dir.file("templates/pair.json"), R"({"object": {"name": "pair",
        "components": [{"class": "Probe", "speed": 2.5, "list": [1, 2], "peer": {"ref": "."}}],
        "children": [{"name": "kid", "rotation": [0, 90, 0], "scale": 2, "active": false}]}})");
    store_testing::writeBytes(dir.file("scenes/s.json"), R"({"base": "frame", "objects": [
        {"name": "Holder", "components": [{"class": "Probe", "PARAM_SKIN": 7, "enabled": false}]},
        {"name": "Own", "layer": "IgnoreRaycast", "components": [{"class": "Probe", "label": "own",
          "offset": [1, 2, 3], "objectTarget": {"ref": "group/first"}, "prefabEffect": {"template": "pair"}}]},
        {"template": "pair", "name": "p1", "position": [1, 0, 0]},
        {"template": "pair", "name": "p2", "components": [{"class": "Probe", "speed": 4, "list": [9]}]}
    ]})");
    // Both loads stay alive side by side, so an object or value shared between them would show.
    std::vector<std::unique_ptr<Object>> loads[2];
    std::string text[2];
    for (int i = 0; i < 2; ++i) {
        std::string err;
        ASSERT_TRUE(lib.build(world, "s", loads[i], err)) << err;
        for (auto& root : loads[i]) describeTree(*root, "", text[i]);
    }
    EXPECT_EQ(text[0], text[1]);
    // The scene's speed 4 replaces 2.5, and its list [9] replaces [1, 2] instead of adding to it,
    // hence "list 1". The two spaces after 4.000000 surround the empty label, and the peer is
    // named p2 because the copy was renamed.
    EXPECT_NE(text[0].find("p2 active 1 layer 0 at 0.000000,0.000000,0.000000 turn 1.000000,0.000000 scale "
                           "1.000000,1.000000,1.000000 | probe 0 4.000000  0.000000,0.000000,0.000000 list 1 target - "
                           "peer p2 effect - enabled 1\n  kid active 0"),
              std::string::npos)
        << text[0];
    EXPECT_NE(text[0].find("Holder active 1 layer 0 at 0.000000,0.000000,0.000000 turn 1.000000,0.000000 scale "
                           "1.000000,1.000000,1.000000 | probe 7 0.000000 base"),
              std::string::npos)
        << text[0];
    // Each load's objects are its own: references point into it, and a change stays in it.
    for (int i = 0; i < 2; ++i) {
        // The base's Holder, group and Watcher are roots 0 to 2; the scene adds Own as 3, p1 as 4
        // and p2 as 5.
        Object* own = loads[i][3].get();
        ASSERT_EQ(own->name(), "Own");
        EXPECT_EQ(own->getComponent<Probe>()->objectTarget.get(), loads[i][1]->child(0));
        EXPECT_EQ(loads[i][5]->getComponent<Probe>()->peer.get()->object().name(), "p2");
        // The name alone would match in either load, so the address is what proves that the peer
        // lies in the same one.
        EXPECT_EQ(&loads[i][5]->getComponent<Probe>()->peer.get()->object(), loads[i][5].get());
    }
    // If both loads shared one list, the second would now read {9, 1}.
    loads[0][5]->getComponent<Probe>()->list.push_back(1);
    EXPECT_EQ(loads[1][5]->getComponent<Probe>()->list, (std::vector<int>{9}));
}

// A template the scene names that is missing at one load is found at the next once it exists.
TEST_F(SceneBaseTest, ATemplateMissingAtOneLoadIsFoundAtTheNext) {
    std::filesystem::create_directories(dir.file("scenes"));
    std::filesystem::create_directories(dir.file("templates"));
    // "Own" is there to satisfy the base's "Watcher", which leaves the absent template as the only
    // fault.
    store_testing::writeBytes(dir.file("scenes/s.json"), R"({"base": "frame", "objects": [
        {"name": "Own", "components": [{"class": "Probe"}]}, {"template": "late"}]})");
    std::vector<std::unique_ptr<Object>> roots;
    std::string err;
    EXPECT_FALSE(lib.build(world, "s", roots, err));
    // "late" is objects[1] in the scene's own list, although it would come fifth once the three
    // base objects are counted.
    EXPECT_NE(err.find("scenes/s.json: $.objects[1].template: no template named \"late\""), std::string::npos) << err;
    // The scene file stays untouched, so the earlier failure must not be remembered as the result
    // for this scene.
    store_testing::writeBytes(dir.file("templates/late.json"), R"({"object": {"name": "late"}})");
    ASSERT_TRUE(lib.build(world, "s", roots, err)) << err;
    EXPECT_EQ(roots.back()->name(), "late");
}
