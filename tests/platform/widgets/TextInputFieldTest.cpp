/*
 * Follows a text field through its edit cycle: Select or Focus starts an edit, typing and deleting
 * work only during it, and EndEdit closes it. The first fixture wires both events to the probe, so
 * the calls list shows which notifications were raised and with what text. The second leaves them
 * unwired and looks at the caret and the selection, whose positions count characters, not bytes.
 */
#include "platform/Widgets.h"

#include <gtest/gtest.h>

#include "WidgetTestSupport.h"

namespace dino::test {
namespace {

class TextInputFieldTest : public WidgetScene {
protected:
    // Both events reach the same handler, so entries in calls differ only by their text; the order
    // tells a selection from an end of edit.
    TextInputFieldTest() : field(widgetObject.AddComponent<TextInputField>()) {
        Wire(field.onSelect, probe, "TakeText", true);
        Wire(field.onEndEdit, probe, "TakeText", true);
    }

    TextInputField& field;
};

// Only the start and the end of the edit notify; SetText, the deletion and the typing in between
// add nothing to calls. The newline is kept as ordinary text.
TEST_F(TextInputFieldTest, AnEditSelectsTypesAndEndsWithTheTextInEachNotification) {
    field.SetText("player1234");

    field.Select();
    EXPECT_TRUE(field.isFocused());
    field.DeleteLastCharacter();
    field.Type("X\n");
    field.EndEdit();
    field.EndEdit(); // no longer focused: nothing

    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(field.text(), "player123X\n");
    EXPECT_EQ(calls, (Calls{"TakeText player1234", "TakeText player123X\n"}));
}

TEST_F(TextInputFieldTest, TypingOutsideAnEditChangesNothing) {
    field.SetText("rex");
    field.Type("!");
    field.DeleteLastCharacter();
    EXPECT_EQ(field.text(), "rex");
}

// With a limit of 3, "Dé" uses two places, so the dinosaur takes the third and "zz" is dropped.
// Deleting must remove four bytes and then two, or half a character would stay behind.
TEST_F(TextInputFieldTest, TheCharacterLimitCountsCharactersNotBytes) {
    field.SetCharacterLimit(3);
    field.Select();
    field.Type("Dé");     // é is two bytes
    field.Type("🦖zz"); // the dinosaur is four bytes; only it fits
    EXPECT_EQ(field.text(), "Dé🦖");

    field.DeleteLastCharacter();
    EXPECT_EQ(field.text(), "Dé") << "the whole character goes";
    field.DeleteLastCharacter();
    EXPECT_EQ(field.text(), "D");

    field.SetText("ééééé");
    EXPECT_EQ(field.text(), "ééé") << "code is held to the limit too";
    field.SetCharacterLimit(2);
    EXPECT_EQ(field.text(), "éé") << "a lower limit cuts the text";
    field.SetCharacterLimit(0);
    field.Type("abcdef");
    EXPECT_EQ(field.text(), "ééabcdef") << "0 means no limit";
}

TEST_F(TextInputFieldTest, ANonInteractableOrHiddenFieldIgnoresTheTap) {
    field.SetInteractable(false);
    field.Select();
    field.Focus();
    EXPECT_FALSE(field.isFocused());

    field.SetInteractable(true);
    widgetObject.SetActive(false);
    field.Select();
    EXPECT_FALSE(field.isFocused());
    EXPECT_TRUE(calls.empty());
}

// Showing the object again does not bring the focus back, so "late" is not typed. Both entries in
// calls end in nothing because the field was still empty at each selection.
TEST_F(TextInputFieldTest, LosingInteractabilityOrVisibilityDropsTheFocusWithoutEndEdit) {
    field.Select();
    field.SetInteractable(false);
    EXPECT_FALSE(field.isFocused());

    field.SetInteractable(true);
    field.Select();
    widgetObject.SetActive(false);
    EXPECT_FALSE(field.isFocused());
    widgetObject.SetActive(true);
    field.Type("late");

    EXPECT_EQ(field.text(), "");
    EXPECT_EQ(calls, (Calls{"TakeText ", "TakeText "})) << "two selections, no end of edit";
}

// Focus must not raise onSelect itself: the handler runs from inside that event, so it would fire
// again without end. The single entry in calls shows that it does not.
TEST_F(TextInputFieldTest, ASelectionRaisedByCodeFocusesThroughItsWiredFocusHandler) {
    // How a menu opens its name field for editing: it raises onSelect itself and scene data
    // routes that back to the field.
    field.onSelect.wired().push_back({&field, TypeOf<TextInputField>().FindHandler("Focus"), false, {}});
    field.SetText("player55");

    field.onSelect.Fire(field.text());

    EXPECT_TRUE(field.isFocused());
    EXPECT_EQ(calls, (Calls{"TakeText player55"}));
}

TEST_F(TextInputFieldTest, ACopyKeepsTheSceneDataButNotTheFocusOrRuntimeListeners) {
    field.SetText("trex");
    field.SetCharacterLimit(8);
    field.onEndEdit.AddListener([](std::string) {});
    field.Select();

    const auto copy = field.type().clone(field);
    const auto& copied = static_cast<const TextInputField&>(*copy);

    EXPECT_EQ(copied.text(), "trex");
    EXPECT_EQ(copied.characterLimit(), 8);
    EXPECT_FALSE(copied.isFocused());
    EXPECT_EQ(copied.onSelect.wired().size(), 1u);
    EXPECT_EQ(copied.onEndEdit.runtimeListenerCount(), 0);
}

// Both fields are written directly, past the setters, so the six characters exceed the limit of 3
// until afterLoad cuts them.
TEST_F(TextInputFieldTest, LoadingRefusesANegativeLimitAndCutsTheText) {
    const ComponentType& type = TypeOf<TextInputField>();
    TextInputField loaded;
    *static_cast<std::string*>(type.FindField("text")->Address(loaded)) = "abcdef";
    *static_cast<std::int32_t*>(type.FindField("characterLimit")->Address(loaded)) = 3;
    EXPECT_EQ(type.afterLoad(loaded, {}), "");
    EXPECT_EQ(loaded.text(), "abc");

    *static_cast<std::int32_t*>(type.FindField("characterLimit")->Address(loaded)) = -1;
    EXPECT_NE(type.afterLoad(loaded, {}), "");
}

} // namespace
} // namespace dino::test

namespace dino::test {
namespace {

class TextInputFieldCaret : public WidgetScene {
protected:
    TextInputFieldCaret() : field(widgetObject.AddComponent<TextInputField>()) {}
    TextInputField& field;
};

// The caret starts at 4, behind the last character, and moves to 2. X goes in there, then one
// deletion takes X and the other the "n" after the caret. Extending by 2 from the start selects
// "dï", which "ü" replaces, leaving the caret at 1.
TEST_F(TextInputFieldCaret, EditsHappenAtTheCaretInCharactersAndReplaceTheSelection) {
    field.SetText("dïno");
    field.Select();
    EXPECT_EQ(field.caretPosition(), 4);
    field.MoveCaret(-2, false); // between "dï" and "no"
    field.Type("X");
    EXPECT_EQ(field.text(), "dïXno");
    field.DeleteBackward();
    field.DeleteForward();
    EXPECT_EQ(field.text(), "dïo");
    field.MoveCaretTo(0, false);
    field.MoveCaret(2, true);
    EXPECT_EQ(field.selectedText(), "dï");
    field.Type("ü");
    EXPECT_EQ(field.text(), "üo");
    EXPECT_EQ(field.caretPosition(), 1);
}

// Four of five places are taken, so only X of "XYZ" fits, and the text behind the caret is kept.
// Moving left without extending drops the selection and lands on its start, 0, not one step before
// the end. A target of 99 stops at the length, 5.
TEST_F(TextInputFieldCaret, InsertingMidTextRespectsTheLimitAndACollapsedMoveLeavesTheSelection) {
    field.SetCharacterLimit(5);
    field.SetText("abcd");
    field.Select();
    field.MoveCaretTo(1, false);
    field.Type("XYZ");
    EXPECT_EQ(field.text(), "aXbcd");
    field.SelectAll();
    field.MoveCaret(-1, false);
    EXPECT_FALSE(field.hasSelection());
    EXPECT_EQ(field.caretPosition(), 0);
    field.MoveCaretTo(99, false);
    EXPECT_EQ(field.caretPosition(), 5);
}

} // namespace
} // namespace dino::test
