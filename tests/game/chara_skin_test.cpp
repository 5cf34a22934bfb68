// Skins, faces and the start-up pose of a character.
#include "tests/game/chara_fixture.h"

namespace {

using chara_testing::charaJson;

// Checks which skin model, face and gun a character shows, and the pose it starts in. Tests call
// setSkin or setFace, or set parameters, and read the active flags back from the objects.
// CharaLooks runs one frame before each test so that start-up is over, while CharaStart loads
// nothing in advance, letting its tests choose start parameters before the first frame.
class CharaLooks : public chara_testing::StageFixture {
protected:
    void SetUp() override {
        load(charaJson("chara", 0.0f));
        frames(1);
    }
    /// Shown flags of faces 0, 1 and 2 as a string such as "100".
    std::string faces() {
        std::string s;
        for (int i = 0; i < 3; ++i) s += face(i).activeSelf() ? '1' : '0';
        return s;
    }
    void setFaces(const char* pattern) {
        for (int i = 0; i < 3; ++i) face(i).setActive(pattern[i] == '1');
    }
};

TEST_F(CharaLooks, SetFaceFollowsTheTableForEachSkin) {
    struct Case {
        int skin;
        int type;
        const char* shown;  // from the starting pattern "101"
    };
    // For skin 0, type -1 hides all faces, while 3 and -2 fall outside the table and change
    // nothing. Skin 1 ends with no face for the types tried, and skins 2 and 7 leave the faces
    // alone.
    const Case cases[] = {
        {0, 0, "100"}, {0, 1, "010"}, {0, 2, "001"}, {0, -1, "000"}, {0, 3, "101"}, {0, -2, "101"},
        {1, 0, "000"}, {1, 1, "000"}, {1, 2, "000"}, {1, -1, "000"},
        {2, 0, "101"}, {2, 1, "101"}, {7, 2, "101"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "skin " << c.skin << " type " << c.type);
        chara().PARAM_SKIN = c.skin;
        // Reset for each case, since the flags carry over. Starting with two faces shown reveals a
        // call that changes nothing as well as one that hides too little.
        setFaces("101");
        chara().setFace(c.type);
        EXPECT_EQ(faces(), c.shown);
    }
}

TEST_F(CharaLooks, SetSkinShowsOneModelAndPassesOverEmptySlots) {
    for (int index = 0; index < 8; ++index) {
        SCOPED_TRACE(index);
        chara().setSkin(index);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(skin(i).activeSelf(), i == index) << "slot " << i;
    }
    // Skin 1 brings the gun and hides the faces; going back to skin 0 must undo both.
    chara().setSkin(1);
    EXPECT_TRUE(gun().activeSelf());
    EXPECT_EQ(faces(), "000");
    chara().setSkin(0);
    EXPECT_FALSE(gun().activeSelf());
    EXPECT_EQ(faces(), "100");

    // An empty slot and a missing gun are passed over; every other slot is still handled.
    engine::Object& third = skin(3);
    // Slot 3 is switched on by hand: a loop that stopped at the empty slot 2 would leave it
    // showing.
    third.setActive(true);
    chara().skins[2] = nullptr;
    chara().objectGun = nullptr;
    chara().setSkin(1);
    EXPECT_TRUE(skin(1).activeSelf());
    EXPECT_FALSE(third.activeSelf());
    EXPECT_FALSE(skin(0).activeSelf());
    chara().skins.resize(2);  // a scene that fills fewer than eight slots
    chara().setSkin(0);
    EXPECT_TRUE(skin(0).activeSelf());
    EXPECT_FALSE(skin(1).activeSelf());
}

class CharaStart : public chara_testing::StageFixture {};

TEST_F(CharaStart, LyingInTheGunPoseEndsInTheGunPose) {
    load(charaJson("chara", 0.0f));
    chara().PARAM_LIE = 1;
    // With both start flags set, the gun pose wins over the lying one.
    chara().PARAM_GUN_RIGHT_STOP = 1;
    frames(1);
    EXPECT_EQ(animState(), "GUN_RIGHT_STOP");
}

TEST_F(CharaStart, EachSkinTemplateShowsItsOwnModel) {
    std::string objects;
    for (int i = 2; i < 8; ++i)
        objects += (i > 2 ? "," : "") + charaJson("c" + std::to_string(i), static_cast<float>(i) - 5.0f, 0.0f,
                                                 "chara_skin" + std::to_string(i));
    load(objects);
    frames(1);
    for (int i = 2; i < 8; ++i) {
        const std::string n = "c" + std::to_string(i);
        for (int s = 0; s < 8; ++s) EXPECT_EQ(skin(s, n).activeSelf(), s == i) << n << " slot " << s;
        EXPECT_FALSE(gun(n).activeSelf());
        EXPECT_EQ(animState(n), "IDLE");
    }
}

}  // namespace
