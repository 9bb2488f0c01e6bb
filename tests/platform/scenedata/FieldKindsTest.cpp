// The first test reads like the tutorial: one file that sets a field of every kind.
#include "SceneDataTestSupport.h"

namespace dino::test {
namespace {

using FieldKindsTest = SceneDataTest;

// Nearly every pointer read below is guarded by an ASSERT, because a failed EXPECT lets the test
// run on. Values are compared exactly except the rotation, and references are compared by address,
// so a copy with equal contents would fail.
TEST_F(FieldKindsTest, EveryFieldKindLoadsFromOneFile) {
    // The crate must be on disk before the sample loads: the sample's template references are
    // followed during that load, and a missing one would make it return null.
    Write("templates/props/crate.json", R"({"name": "Crate"})");
    std::vector<std::string> problems;
    const auto loaded = LoadTemplateText("sample", kSampleTemplate, problems);
    ASSERT_NE(loaded, nullptr) << Joined(problems);
    EXPECT_TRUE(problems.empty());

    const SceneObject& root = loaded->root();
    const SceneObject& child = *FindObject(*loaded, "Child");
    EXPECT_EQ(root.name(), "Root");
    EXPECT_EQ(root.tag(), Tag::Named("Player"));
    EXPECT_EQ(root.layer(), 9);
    EXPECT_TRUE(root.isStatic());
    EXPECT_FALSE(child.activeSelf());
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // commas inside the braces.
    EXPECT_EQ(root.transform().localPosition(), (Vector3{1, 2, 3}));
    // Building a rotation from Euler angles rounds, so the two are compared by the angle between
    // them instead of component by component.
    EXPECT_LT(Angle(root.transform().localRotation(), Quaternion::Euler({0, 90, 0})), 1e-3f);
    EXPECT_EQ(root.transform().localScale(), (Vector3{2, 2, 2}));

    const Sampler& s = *root.GetComponent<Sampler>();
    Sampler* childSampler = child.GetComponent<Sampler>();
    EXPECT_TRUE(s.flag);
    EXPECT_EQ(s.count, -42);
    EXPECT_EQ(s.speed, 2.5f);
    EXPECT_EQ(s.label, "hello");
    EXPECT_EQ(s.size, (Vector2{3, 4}));
    EXPECT_EQ(s.offset, (Vector3{0.5f, -1, 7}));
    EXPECT_EQ(s.tint, (Color{0.25f, 0.5f, 0.75f, 0.5f}));
    EXPECT_EQ(s.mood, Mood::Sleepy);
    EXPECT_EQ(s.rawMood, Mood::Angry);
    // The three references name the same child in three forms: the object, a transform, and a
    // component. Note that anchor leads back to the root's own transform.
    EXPECT_EQ(s.buddy, &child);
    EXPECT_EQ(s.anchor, &root.transform());
    EXPECT_EQ(s.peer, childSampler);
    ASSERT_NE(s.spawn, nullptr);
    EXPECT_EQ(s.spawn->root().name(), "Crate");
    EXPECT_EQ(s.spawn->path(), "props/crate");
    // The size is asserted first because the next lines index element 0, which is undefined on an
    // empty list.
    ASSERT_EQ(s.onClick.wired().size(), 1u);
    EXPECT_EQ(s.onClick.wired()[0].target, childSampler);
    EXPECT_EQ(s.onClick.wired()[0].handler->name, "Ping");
    ASSERT_EQ(s.onValueChanged.wired().size(), 1u);
    EXPECT_TRUE(s.onValueChanged.wired()[0].passWidgetValue);
    // A mask holds one bit per layer slot, so slots 9 and 8 give 512 + 256 = 768. Slot 9 is also
    // the root's own layer.
    EXPECT_EQ(s.mask.bits, (1u << 9) | (1u << 8));

    EXPECT_EQ(s.counts, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(s.speeds, (std::vector<float>{0.5f, 1.0f}));
    EXPECT_EQ(s.labels, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(s.sizes, (std::vector<Vector2>{{1, 2}}));
    EXPECT_EQ(s.points, (std::vector<Vector3>{{1, 2, 3}, {4, 5, 6}}));
    ASSERT_EQ(s.tints.size(), 2u);
    // The alpha is an eight-bit channel scaled by 255: 128 / 255 is about 0.502, so a plain 0.5
    // would not compare equal.
    EXPECT_EQ(s.tints[0], (Color{1, 0, 0, 128.0f / 255.0f}));
    EXPECT_EQ(s.tints[1], (Color{0, 1, 0, 1}));
    EXPECT_EQ(s.moods, (std::vector<Mood>{Mood::Angry, Mood::Sleepy}));
    // A null entry keeps its place in the list, so the child stays at index 2. The casts are
    // needed because the objects are reached through const references while the field holds
    // non-const pointers.
    EXPECT_EQ(s.buddies,
              (std::vector<SceneObject*>{const_cast<SceneObject*>(&root), nullptr, const_cast<SceneObject*>(&child)}));
    EXPECT_EQ(s.anchors, (std::vector<Transform*>{const_cast<Transform*>(&child.transform())}));
    EXPECT_EQ(s.peers, (std::vector<Sampler*>{const_cast<Sampler*>(&s), childSampler}));
    ASSERT_EQ(s.spawns.size(), 2u);
    EXPECT_EQ(s.spawns[0], s.spawn) << "a template is loaded once however often it is named";
    EXPECT_EQ(s.spawns[1], nullptr);
    ASSERT_EQ(s.clicks.size(), 2u);
    ASSERT_EQ(s.clicks[0].wired().size(), 1u);
    EXPECT_EQ(s.clicks[0].wired()[0].constant.intValue, 9);
    // A list entry with no calls still takes up a slot as an empty event.
    EXPECT_TRUE(s.clicks[1].wired().empty());
    ASSERT_EQ(s.masks.size(), 2u);
    // Bit 0 alone selects slot 0, while a mask of 0 selects no layer.
    EXPECT_EQ(s.masks[0].bits, 1u);
    EXPECT_EQ(s.masks[1].bits, 0u);
}

TEST_F(FieldKindsTest, FieldsTheFileLeavesOutKeepTheirDefaults) {
    std::vector<std::string> problems;
    const auto loaded =
        LoadTemplateText("t", R"({"components": [{"type": "Sampler", "fields": {"count": 3}}]})", problems);
    ASSERT_NE(loaded, nullptr) << Joined(problems);
    const Sampler& s = *loaded->root().GetComponent<Sampler>();
    EXPECT_EQ(s.count, 3);
    EXPECT_EQ(s.speed, 1.5f);
    EXPECT_EQ(s.label, "none");
    // The default mask has all 32 bits set, so a mask that is left out selects every layer.
    EXPECT_EQ(s.mask.bits, 0xffffffffu);
    EXPECT_EQ(loaded->root().name(), "t") << "a template's root is named after its file when the file names nothing";
}

// The integers are the two ends of the 32-bit range. The first float is the largest finite one,
// and -1e-40 lies below the smallest normal float (about 1.18e-38), so it must be taken as a tiny
// value and not refused as out of range. The successful load is what shows that.
TEST_F(FieldKindsTest, NumbersAtTheEdgesOfTheirRangesLoad) {
    std::vector<std::string> problems;
    const auto loaded = LoadTemplateText("t", R"({"components": [{"type": "Sampler", "fields": {
        "counts": [-2147483648, 2147483647, 0],
        "speeds": [3.4028234e38, -1e-40, 7]
    }}]})",
                                         problems);
    ASSERT_NE(loaded, nullptr) << Joined(problems);
    const Sampler& s = *loaded->root().GetComponent<Sampler>();
    EXPECT_EQ(s.counts, (std::vector<std::int32_t>{INT32_MIN, INT32_MAX, 0}));
    EXPECT_EQ(s.speeds[0], 3.4028234e38f);
    EXPECT_EQ(s.speeds[2], 7.0f) << "an integer is a fine float";
}

// The enabled key stands beside the type, not among the fields. The second component leaves it out
// and so shows the default.
TEST_F(FieldKindsTest, ADisabledComponentStaysDisabled) {
    std::vector<std::string> problems;
    const auto loaded = LoadTemplateText(
        "t", R"({"components": [{"type": "Sampler", "enabled": false}, {"type": "Other"}]})", problems);
    ASSERT_NE(loaded, nullptr) << Joined(problems);
    EXPECT_FALSE(loaded->root().GetComponent<Sampler>()->enabled());
    EXPECT_TRUE(loaded->root().GetComponent<Other>()->enabled());
}

TEST_F(FieldKindsTest, AfterLoadHookRunsWithTheFileItCameFrom) {
    std::vector<std::string> problems;
    const auto loaded =
        LoadTemplateText("hooked", R"({"components": [{"type": "Hooked", "fields": {"wanted": "x"}}]})", problems);
    ASSERT_NE(loaded, nullptr) << Joined(problems);
    // The hook sees the path relative to the assets folder, with its extension, in the same form
    // that problem messages start with.
    EXPECT_EQ(loaded->root().GetComponent<Hooked>()->seenFile, "templates/hooked.json");
}

} // namespace
} // namespace dino::test
