// The editor's model, headless: pieces placed, moved, resized on the grid and deleted; values
// refused outside what the game knows; undo and redo of every edit; the file written back
// readable and stable.
#include <gtest/gtest.h>

#include <filesystem>

#include "editor_fixture.h"
#include "engine/core/world.h"
#include "game/actors/settable_fields.h"

namespace {

using editor::EditorModel;
using editor::Json;
using editor_testing::EditorFixture;

// Finds a field's entry in the game's own table, so the tests pass the model the same facts the
// game uses. A misspelt name throws, which ends the test there instead of handing an edit a field
// that does not exist.
const game::SettableField& fieldNamed(const std::string& cls, const std::string& name) {
    for (const auto* f : game::settableFieldsOf(cls))
        if (f->name == name) return *f;
    throw std::runtime_error("no field " + cls + "." + name);
}

// Uses EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in a
// function that returns a string. When the read fails the test is marked failed but still runs on
// with whatever the text holds.
std::string shipped(const std::string& scene) {
    std::string text;
    EXPECT_TRUE(engine::ContentLibrary::readFile(STROKEFALL_SOURCE_DIR "/content/scenes/" + scene + ".json", text));
    return text;
}

TEST(EditorModel, AShippedStageReadsAsItsPiecesAndWritesBackStable) {
    EditorFixture f;
    f.open(shipped("stage7"));
    std::vector<std::string> kinds;
    for (auto& p : f.model->document().pieces()) kinds.push_back(p.kind().id);
    // Its bridge, the stone ledge, chutes, step and rim, the spikes, the water, the goal and the character.
    EXPECT_EQ(kinds, (std::vector<std::string>{"bridge", "stone", "stone", "stone", "stone", "stone", "trap", "water",
                                               "goal", "chara"}));
    // The first writing may lay the file out differently from the shipped text, so it is not
    // compared with that. It becomes the reference instead: reading it and writing it again must
    // give the same bytes.
    const std::string once = f.text();
    f.open(once);
    EXPECT_EQ(f.text(), once) << "writing what was read changes nothing more";
    // The rule object stays, in its place at the end.
    EXPECT_NE(once.find("{\"name\": \"Stage7Code\", \"components\": [{\"class\": \"Stage7Code\", \"objectChara\": {\"ref\": \"chara\"}}]}\n  ]"),
              std::string::npos)
        << once;
}

TEST(EditorModel, PlacedPiecesLandOnTheGridInTheirGroups) {
    EditorFixture f;
    f.fresh();
    // The grid step is 0.05: 0.512 is 10.24 steps and goes to 10, which is 0.5, and -1.238 is
    // -24.76 steps and goes to -25, which is -1.25.
    const int block = f.model->place("block", {0.512f, -1.238f});
    const int bridge = f.model->place("bridge", {1.0f, 2.0f});
    const int chara = f.model->place("chara", {-2.0f, 0.0f});
    // An id of 0 means that nothing was placed, so real ids must differ from it.
    ASSERT_TRUE(block && bridge && chara);
    const auto& doc = f.model->document();
    EXPECT_EQ(doc.piece(block)->group, "blocks");
    EXPECT_EQ(doc.piece(bridge)->group, "bridges");
    // An empty group name means the piece stands at the top level of the file, outside the named
    // groups.
    EXPECT_EQ(doc.piece(chara)->group, "");
    EXPECT_EQ(editor::piecePosition(doc.piece(block)->object), glm::vec2(0.5f, -1.25f));
    EXPECT_EQ(f.model->selected(), chara);
    // A new character walks toward the goal side by default, as most stages' do.
    EXPECT_EQ(*editor::pieceField(doc.piece(chara)->object, "CharaCode", "PARAM_WALK"), 2);
    const std::string text = f.text();
    EXPECT_NE(text.find("{\"name\": \"bridges\", \"children\": [{\"template\": \"bridge\", \"name\": \"bridge\", \"position\": [1, 2, 0]}]}"),
              std::string::npos)
        << text;
    // The groups come in the file's own order and not in the order of placing: the block was
    // placed before the bridge, yet its group is written after.
    EXPECT_LT(text.find("\"bridges\""), text.find("\"blocks\""));
    // The character must be written before the rule object. The search takes whichever rule class
    // the text names; fresh() asks for Stage2Code here.
    EXPECT_LT(text.find("\"chara\""), text.find("BonusStageCode") == std::string::npos ? text.find("Stage2Code")
                                                                                        : text.find("BonusStageCode"));
}

TEST(EditorModel, ResizeSnapsEveryCornerAndNeverGoesBelowOneStep) {
    EditorFixture f;
    f.fresh();
    const int ledge = f.model->place("ledge", {0.0f, 0.0f});
    // Each corner is snapped first, and size and middle are then taken from the snapped corners.
    // In the first case x runs from -1.02 to 2.03, which snaps to -1.0 and 2.05, so the size is
    // 3.05 and the middle 0.525. In the last case both corners snap to 0; the lower one stays and
    // the upper one moves out to 0.05, so the middle is 0.025.
    struct Case {
        glm::vec2 lo, hi, size, center;
    } cases[] = {
        {{-1.02f, -0.51f}, {2.03f, 0.49f}, {3.05f, 1.0f}, {0.525f, 0.0f}},
        {{1.0f, 1.0f}, {-1.0f, -1.0f}, {2.0f, 2.0f}, {0.0f, 0.0f}},  // corners given either way round
        {{0.0f, 0.0f}, {0.01f, 0.01f}, {0.05f, 0.05f}, {0.025f, 0.025f}},  // a sliver grows to one step
    };
    // The cases share one ledge. The corners are absolute, so no case depends on the size that the
    // one before it left.
    for (const Case& c : cases) {
        f.model->resize(ledge, c.lo, c.hi);
        const editor::Piece* p = f.model->document().piece(ledge);
        const glm::vec2 size = editor::pieceSize(p->kind(), p->object);
        EXPECT_NEAR(size.x, c.size.x, 1e-4f);
        EXPECT_NEAR(size.y, c.size.y, 1e-4f);
        EXPECT_NEAR(editor::piecePosition(p->object).x, c.center.x, 1e-4f);
        EXPECT_NEAR(editor::piecePosition(p->object).y, c.center.y, 1e-4f);
    }
    // A ledge keeps a thin grass top over its soil at any size.
    const Json& o = f.model->document().piece(ledge)->object;
    // This reads the ledge as the last case left it. The comparison is exact, so the stored
    // numbers must be the double 0.05 and not the float 0.05f widened, which is about
    // 0.0500000007. The third number is the depth, for which a resize by two flat corners gives no
    // value.
    EXPECT_EQ(o["components"][0]["size"], Json::array({0.05, 0.05, 1.04}));
    const int chara = f.model->place("chara", {0.0f, 2.0f});
    EXPECT_FALSE(f.model->resize(chara, {-1.0f, -1.0f}, {1.0f, 1.0f}));
    EXPECT_EQ(f.model->message(), "Character keeps its size");
}

TEST(EditorModel, EveryEditUndoesAndRedoesToTheSameFile) {
    EditorFixture f;
    f.open(shipped("stage7"));
    // texts[i] is the file after i edits, with texts[0] the file as opened. The six edits below
    // give seven texts, and each edit must be a real change, or it would leave no step and the
    // counts would drift apart.
    std::vector<std::string> texts{f.text()};
    const int block = f.model->place("block", {0.0f, 1.0f});
    texts.push_back(f.text());
    ASSERT_TRUE(f.model->move(block, {1.0f, 1.5f}));
    texts.push_back(f.text());
    ASSERT_TRUE(f.model->resize(block, {0.5f, 1.0f}, {2.0f, 2.0f}));
    texts.push_back(f.text());
    ASSERT_TRUE(f.model->setField(block, fieldNamed("BlockCode", "PARAM_DAMAGE"), 1));
    texts.push_back(f.text());
    const int copy = f.model->duplicate(block);
    ASSERT_NE(copy, 0);
    texts.push_back(f.text());
    // Piece 1 comes from the file and not from this test, so the undo must also put a piece that
    // was read back in its old place among the others. The label checked below confirms that it is
    // a stone.
    ASSERT_TRUE(f.model->remove(f.model->document().pieces()[1].id));  // a stone ledge of the file
    texts.push_back(f.text());
    EXPECT_EQ(f.model->undoLabel(), "Delete Stone");
    for (std::size_t i = texts.size() - 1; i > 0; --i) {
        ASSERT_TRUE(f.model->undo());
        EXPECT_EQ(f.text(), texts[i - 1]) << "after undoing step " << i;
    }
    // Opening a file is no step of its own, so after six undos nothing is left to take back.
    EXPECT_FALSE(f.model->undo());
    for (std::size_t i = 1; i < texts.size(); ++i) {
        ASSERT_TRUE(f.model->redo());
        EXPECT_EQ(f.text(), texts[i]) << "after redoing step " << i;
    }
    EXPECT_FALSE(f.model->redo());
    // A new edit after an undo drops what could have been redone.
    f.model->undo();
    // The undo has just brought the stone back, leaving its deletion to redo. The resize left the
    // block's middle at (1.25, 1.5), so this move is a real change and must clear that redo.
    f.model->move(block, {-1.0f, -1.0f});
    EXPECT_FALSE(f.model->canRedo());
}

TEST(EditorModel, EditsThatChangeNothingLeaveNoUndoStep) {
    EditorFixture f;
    f.fresh();
    const int block = f.model->place("block", {0.0f, 0.0f});
    // The revision tells whether the document has changed, so a refused or empty edit must not
    // raise it.
    const long before = f.model->revision();
    EXPECT_FALSE(f.model->move(block, {0.01f, -0.01f}));  // the same grid point
    // A new block is one unit wide and high, so these corners describe it as it already is.
    EXPECT_FALSE(f.model->resize(block, {-0.5f, -0.5f}, {0.5f, 0.5f}));
    EXPECT_FALSE(f.model->setField(block, fieldNamed("BlockCode", "PARAM_DAMAGE"), 0));
    EXPECT_EQ(f.model->revision(), before);
    EXPECT_EQ(f.model->undoLabel(), "Place Block");
}

TEST(EditorModel, FieldsTakeOnlyTheValuesTheGameKnows) {
    EditorFixture f;
    f.fresh();
    const int chara = f.model->place("chara", {0.0f, 0.0f});
    const int slider = f.model->place("slider", {1.0f, 0.0f});
    // "taken" says whether the model must accept the value. The pairs sit on either side of a
    // limit: skin 7 is taken and 8 refused, and a speed of 2.5 is taken while -0.1 and 4.01 are
    // not. The last case offers a block's field to a character, which fails for the missing
    // component and not for the value. It has to stay last, because its message is read after the
    // loop.
    struct Case {
        int piece;
        const char* cls;
        const char* field;
        double value;
        bool taken;
    } cases[] = {
        {chara, "CharaCode", "PARAM_WALK", 1, true},          {chara, "CharaCode", "PARAM_WALK", 3, false},
        {chara, "CharaCode", "PARAM_SKIN", 7, true},          {chara, "CharaCode", "PARAM_SKIN", 8, false},
        {chara, "CharaCode", "PARAM_LIE", 2, false},          {slider, "BlockCode", "PARAM_MOVE_SPEED", 2.5, true},
        {slider, "BlockCode", "PARAM_MOVE_SPEED", -0.1, false}, {slider, "BlockCode", "PARAM_MOVE_SPEED", 4.01, false},
        {slider, "BlockCode", "PARAM_MOVE", -1, false},       {chara, "BlockCode", "PARAM_DAMAGE", 1, false},
    };
    for (const Case& c : cases) {
        const std::string text = f.text();
        EXPECT_EQ(f.model->setField(c.piece, fieldNamed(c.cls, c.field), c.value), c.taken)
            << c.cls << "." << c.field << " = " << c.value << ": " << f.model->message();
        if (!c.taken) {
            // A refusal must leave no trace in the file, not even a value cut down to the nearest
            // limit.
            EXPECT_EQ(f.text(), text);
        }
    }
    EXPECT_EQ(f.model->message(), "Character has no Damaging");
    // The inspector reads what the file sets and, where it sets nothing, the template's value.
    bool sawSpeed = false, sawDamage = false;
    // The slider was given 2.5 before the two refused speeds, so finding 2.5 here also shows that
    // those did not replace it. Its damage was not set, so it is reported with setHere false and
    // the template's 0.
    for (const auto& v : f.model->fields(slider)) {
        if (v.field->name == "PARAM_MOVE_SPEED") sawSpeed = v.setHere && v.value == 2.5;
        if (v.field->name == "PARAM_DAMAGE") sawDamage = !v.setHere && v.value == 0;
    }
    EXPECT_TRUE(sawSpeed && sawDamage);
}

TEST(EditorModel, ASpeedShowsOnlyWhileThePieceSlides) {
    EditorFixture f;
    f.fresh();
    const int slider = f.model->place("slider", {1.0f, 0.0f});
    auto shows = [&](const char* name) {
        for (const auto& v : f.model->fields(slider))
            if (v.field->name == name) return true;
        return false;
    };
    // The slider's template already slides, so its speed shows before any edit.
    EXPECT_TRUE(shows("PARAM_MOVE_SPEED"));
    ASSERT_TRUE(f.model->setField(slider, fieldNamed("BlockCode", "PARAM_MOVE"), 0));
    EXPECT_FALSE(shows("PARAM_MOVE_SPEED"));
    // The switch itself stays listed while it is off, or there would be no way to turn the sliding
    // on again.
    EXPECT_TRUE(shows("PARAM_MOVE"));
    ASSERT_TRUE(f.model->setField(slider, fieldNamed("BlockCode", "PARAM_MOVE"), 1));
    EXPECT_TRUE(shows("PARAM_MOVE_SPEED"));
}

TEST(EditorModel, AValueTheTemplateAlreadyHasIsLeftToTheTemplate) {
    EditorFixture f;
    f.fresh();
    const int armed = f.model->place("armed", {0.0f, 0.0f});
    // The armed character's template starts it in the gun pose: saying so again adds nothing.
    EXPECT_FALSE(f.model->setField(armed, fieldNamed("CharaCode", "PARAM_GUN_RIGHT_STOP"), 1));
    ASSERT_TRUE(f.model->setField(armed, fieldNamed("CharaCode", "PARAM_GUN_RIGHT_STOP"), 0));
    EXPECT_NE(f.text().find("\"PARAM_GUN_RIGHT_STOP\": 0"), std::string::npos);
    // Going back to the template's value takes the line out of the file instead of writing a 1, so
    // the piece follows its template again.
    ASSERT_TRUE(f.model->setField(armed, fieldNamed("CharaCode", "PARAM_GUN_RIGHT_STOP"), 1));
    EXPECT_EQ(f.text().find("PARAM_GUN_RIGHT_STOP"), std::string::npos);
}

TEST(EditorModel, AnAimPointsOnlyAtACharacterOfTheStage) {
    EditorFixture f;
    f.fresh();
    f.model->place("chara", {-2.0f, 0.0f});
    const int first = f.model->place("armed", {1.0f, 0.0f});
    const int second = f.model->place("armed", {2.0f, 0.0f});
    // References go by object name, so a second piece of the same kind gets a number to keep the
    // names apart.
    EXPECT_EQ(f.model->document().piece(first)->object["name"], "enemy");
    EXPECT_EQ(f.model->document().piece(second)->object["name"], "enemy2");
    EXPECT_EQ(f.model->target(first, "CharaCode", "targetChara"), "chara");
    EXPECT_TRUE(f.model->setTarget(second, "CharaCode", "targetChara", "enemy"));
    // The refused name leaves the earlier aim at "enemy" in place, as the next check shows.
    EXPECT_FALSE(f.model->setTarget(second, "CharaCode", "targetChara", "nobody"));
    EXPECT_EQ(f.model->target(second, "CharaCode", "targetChara"), "enemy");
    EXPECT_TRUE(f.model->setTarget(second, "CharaCode", "targetChara", ""));
    // A cleared aim is written out as null and not left out of the file.
    EXPECT_NE(f.text().find("\"targetChara\": null"), std::string::npos);
}

TEST(EditorModel, SavingMarksTheModelCleanUntilTheNextEdit) {
    EditorFixture f;
    f.fresh();
    EXPECT_FALSE(f.model->dirty());
    f.model->place("goal", {1.0f, -2.0f});
    EXPECT_TRUE(f.model->dirty());
    f.model->markSaved();
    EXPECT_FALSE(f.model->dirty());
    f.model->undo();
    EXPECT_TRUE(f.model->dirty()) << "undoing past the save is a change too";
}

TEST(StageFiles, NamesThatWouldLeaveTheContentFolderAreRefused) {
    // The long name uses only characters that the good names use too, so its length alone refuses
    // it. "stage1.json" fails because a stage is named without its extension.
    for (const char* bad : {"", "../stage1", "scenes/stage1", "a b", "stage1.json", "..", "/etc/passwd",
                            "this-name-is-far-too-long-to-be-a-stage-name-anyone-would-ever-type-in"})
        EXPECT_FALSE(editor::StageFiles::validName(bad)) << bad;
    for (const char* good : {"stage1", "bonus1", "my_stage-2"}) EXPECT_TRUE(editor::StageFiles::validName(good)) << good;
    EditorFixture f;
    editor::StageDocument doc;
    bool fresh = false;
    std::string error;
    // Opening and saving both check the name themselves, so a caller that skips validName() is
    // still refused.
    EXPECT_FALSE(f.files.open("../../etc/passwd", doc, fresh, error));
    EXPECT_NE(error.find("cannot name a stage"), std::string::npos);
    EXPECT_FALSE(f.files.save("../x", "{}", error));
}

TEST(StageFiles, ANewStageStartsFromTheSharedBaseWithTheRuleItsNameCalls) {
    // The number alone does not decide the class: stage12 has a rule class of its own, while
    // stage28 shares the bonus one.
    EXPECT_EQ(editor::StageFiles::ruleClassFor("stage12"), "Stage12Code");
    EXPECT_EQ(editor::StageFiles::ruleClassFor("stage28"), "BonusStageCode");
    EXPECT_EQ(editor::StageFiles::ruleClassFor("bonus1"), "BonusStageCode");
    EditorFixture f;
    editor::StageDocument doc;
    bool fresh = false;
    std::string error;
    // A name with no file is not an error: open() succeeds and reports through "fresh" that the
    // stage is new.
    ASSERT_TRUE(f.files.open("no_such_stage_here", doc, fresh, error)) << error;
    EXPECT_TRUE(fresh);
    EXPECT_EQ(doc.base(), "stage");
    // What the shared base brings does not count as pieces, so a new stage has none.
    EXPECT_TRUE(doc.pieces().empty());
}

TEST(StageFiles, ASaveReplacesTheFileWhole) {
    namespace fs = std::filesystem;
    // The process id keeps two runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("strokefall-editor-save-" + std::to_string(::getpid()));
    fs::create_directories(dir / "scenes");
    const std::string path = (dir / "scenes" / "s.json").string();
    std::string error;
    ASSERT_TRUE(editor::writeFileAtomically(path, "first", error)) << error;
    ASSERT_TRUE(editor::writeFileAtomically(path, "second, longer", error)) << error;
    std::string text;
    ASSERT_TRUE(engine::ContentLibrary::readFile(path, text));
    EXPECT_EQ(text, "second, longer");
    // The name with ".saving" added is the one used while writing; nothing may be left under it
    // after a save.
    EXPECT_FALSE(fs::exists(path + ".saving"));
    // A folder that cannot be written leaves the old file and says why.
    fs::permissions(dir / "scenes", fs::perms::owner_read | fs::perms::owner_exec);
    // Root can write whatever the permission bits say, so the refusal cannot be tested as root.
    if (::geteuid() != 0) {
        EXPECT_FALSE(editor::writeFileAtomically(path, "third", error));
        EXPECT_NE(error.find("cannot write"), std::string::npos);
        ASSERT_TRUE(engine::ContentLibrary::readFile(path, text));
        EXPECT_EQ(text, "second, longer");
    }
    // Deleting a file needs write permission on its folder, so the permissions must come back
    // before the clean-up.
    fs::permissions(dir / "scenes", fs::perms::owner_all);
    fs::remove_all(dir);
}

}  // namespace

namespace {

TEST(EditorModel, ReferencesFollowThePiecesSoTheStageAlwaysBuilds) {
    EditorFixture f;
    f.fresh();
    // Builds the model's current text in a world of its own, so nothing carries over between
    // calls. The roots are declared after the world and are therefore destroyed before it.
    auto builds = [&] {
        engine::World world;
        world.log().setEchoToStderr(false);
        std::vector<std::unique_ptr<engine::Object>> roots;
        std::string error;
        const bool ok = f.library.buildFromText(world, "scenes/t.json", f.text(), roots, error);
        EXPECT_TRUE(ok) << error;
        return ok;
    };
    f.model->place("ledge", {0.0f, -1.0f});
    EXPECT_TRUE(builds()) << "a stage without its character yet still builds";
    EXPECT_NE(f.text().find("\"objectChara\": null"), std::string::npos);
    const int chara = f.model->place("chara", {0.0f, 0.0f});
    const int bear = f.model->place("bear", {2.0f, 0.0f});
    // Placing the character fills the rule object's empty reference without a separate edit, and
    // the bear placed next aims at it from the start.
    EXPECT_NE(f.text().find("\"objectChara\": {\"ref\": \"chara\"}"), std::string::npos) << f.text();
    EXPECT_EQ(f.model->target(bear, "BearCode", "targetChara"), "chara");
    EXPECT_TRUE(builds());
    f.model->remove(chara);
    EXPECT_TRUE(builds()) << "deleting the character leaves no reference to nothing";
    EXPECT_EQ(f.model->target(bear, "BearCode", "targetChara"), "");
    f.model->undo();
    // One undo restores both the character and the references that its removal cleared, so they
    // must belong to the same step.
    EXPECT_EQ(f.model->target(bear, "BearCode", "targetChara"), "chara");
}

}  // namespace
