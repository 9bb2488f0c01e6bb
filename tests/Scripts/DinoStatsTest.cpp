/*
 * Checks the stat block, its registered scene-data description and the name tables of three
 * enumerations against literal values written out here. The first two tests use a plain DinoStats;
 * the third goes through a ComponentRegistry, which must be filled by RegisterGameDataComponents
 * before Find can return the type. Field names, their order and the enumeration values are pinned,
 * so renaming or reordering one of them fails here.
 */
#include "Scripts/GameData/DinoStats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scripts/GameData/PointsActionNames.h"
#include "Scripts/GameData/PowerUpType.h"
#include "Scripts/GameData/RegisterGameDataComponents.h"
#include "Scripts/GameData/UnlockTypes.h"

namespace dino::test {
namespace {

TEST(DinoStats, ANewStatBlockHoldsTheDefaults) {
    const DinoStats stats;
    EXPECT_EQ(stats.Name, "");
    for (const float value : {stats.Health, stats.MaxHealth, stats.AttackPower, stats.AttackCooldown, stats.AttackRange,
                              stats.MovementSpeed, stats.MagnetRange}) {
        EXPECT_EQ(value, 0.0f);
    }
    EXPECT_EQ(stats.UnlockType, UnlockTypes::None);
    EXPECT_EQ(stats.UnlockAmountNeeded, 0);
    EXPECT_EQ(stats.PlayerPrefTag, "None");
    EXPECT_EQ(stats.PlayerPrefDescription, "Description");
    EXPECT_EQ(stats.PlayerPrefExpected, 0);
    EXPECT_FALSE(stats.Released);
}

TEST(DinoStats, GetAttackCooldownIsTheAttackCooldown) {
    // The two fields get different values, so a getter that returned the attack power would give 9
    // and fail.
    DinoStats stats;
    stats.AttackCooldown = 1.25f;
    stats.AttackPower = 9.0f;
    EXPECT_EQ(stats.GetAttackCooldown(), 1.25f);
}

TEST(DinoStats, SceneDataNamesEveryFieldInDeclarationOrder) {
    ComponentRegistry registry;
    RegisterGameDataComponents(registry);
    const ComponentType* type = registry.Find("DinoStats");
    ASSERT_NE(type, nullptr);
    const std::vector<std::pair<std::string, FieldKind>> expected = {
        {"Name", FieldKind::String},
        {"Health", FieldKind::Float},
        {"MaxHealth", FieldKind::Float},
        {"AttackPower", FieldKind::Float},
        {"AttackCooldown", FieldKind::Float},
        {"AttackRange", FieldKind::Float},
        {"MovementSpeed", FieldKind::Float},
        {"MagnetRange", FieldKind::Float},
        {"UnlockType", FieldKind::Enum},
        {"UnlockAmountNeeded", FieldKind::Int},
        {"PlayerPrefTag", FieldKind::String},
        {"PlayerPrefDescription", FieldKind::String},
        {"PlayerPrefExpected", FieldKind::Int},
        {"Released", FieldKind::Bool},
    };
    // The sizes must match before the loop, because it indexes the registered fields by positions
    // in the expected list.
    ASSERT_EQ(type->fields.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(type->fields[i].name, expected[i].first) << i;
        EXPECT_EQ(type->fields[i].kind, expected[i].second) << expected[i].first;
    }
    // Compares addresses: the field has to point at the shared name table itself, and an equal
    // copy would not do.
    EXPECT_EQ(type->FindField("UnlockType")->enumMembers, &kUnlockTypesNames);

    DinoStats stats;
    stats.Name = "Raptor";
    stats.UnlockType = UnlockTypes::CustomPref;
    // The clone comes back as a pointer to a more general type, so the casts below rely on it
    // having been made from a DinoStats.
    const auto copy = type->clone(stats);
    EXPECT_EQ(static_cast<const DinoStats&>(*copy).Name, "Raptor");
    EXPECT_EQ(static_cast<const DinoStats&>(*copy).UnlockType, UnlockTypes::CustomPref);
}

TEST(GameDataNames, SceneDataCanNameEveryEnumerationMember) {
    struct Case {
        const EnumTable& table;
        std::vector<EnumMember> members; // in declaration order
    };
    // Order is checked as well as value. DinoKill (100) stands after FoodLv3Pickup (200), so the
    // tables follow declaration order and are not sorted by value.
    const Case cases[] = {
        {kPointsActionNames, {{"FoodPickup", 20}, {"FoodLv2Pickup", 60}, {"FoodLv3Pickup", 200}, {"DinoKill", 100}}},
        {kPowerUpTypeNames, {{"TemporarySpeed", 0}, {"Heal", 1}, {"LevelUp", 2}}},
        {kUnlockTypesNames,
         {{"None", 0},
          {"EliminateDinos", 1},
          {"EatFood", 2},
          {"PlayMatches", 3},
          {"DealDamage", 4},
          {"LevelUps", 5},
          {"CustomPref", 6}}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.table.size(), c.members.size());
        for (std::size_t i = 0; i < c.members.size(); ++i) {
            EXPECT_EQ(c.table[i].name, c.members[i].name);
            EXPECT_EQ(c.table[i].value, c.members[i].value) << c.members[i].name;
        }
    }
}

} // namespace
} // namespace dino::test
