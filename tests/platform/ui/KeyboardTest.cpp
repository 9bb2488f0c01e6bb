/*
 * Feeds key, text and pointer events to a canvas and checks what its dropdown, text field and
 * panel buttons make of them. Both fixtures load a scene, attach listeners that record results and
 * build a frame, so that taps can be aimed at laid-out rects. The tests then send events through
 * Handle, whose result tells whether the canvas used the event or left it to the game. Focus,
 * caret, selection and the open list carry over from one event to the next, so the order of keys
 * matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CanvasTestSupport.h"

namespace dino::test {
namespace {

using Kind = InputEvent::Kind;

nlohmann::json Options(int count) {
    nlohmann::json options = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        options.push_back("Option " + std::to_string(i));
    }
    return options;
}

// A dropdown of 20 options showing 5 at a time, a text field of at most 12 characters and a
// button under them.
class Controls : public CanvasScene {
protected:
    void SetUp() override {
        Load(nlohmann::json::array({CanvasRoot(nlohmann::json::array(
            {Widget("Quality", {0.5f, 0.5f}, {0, 300}, {400, 70},
                    {{{"type", "Dropdown"}, {"fields", {{"options", Options(20)}, {"maxVisibleOptions", 5}}}}}),
             Widget("Name", {0.5f, 0.5f}, {0, -300}, {500, 80},
                    {{{"type", "TextInputField"}, {"fields", {{"characterLimit", 12}}}}}),
             Widget("Elsewhere", {0.1f, 0.1f}, {0, 0}, {100, 100}, {{{"type", "Button"}}})}))}));
        // The canvas reads and writes this string as its clipboard, so a test can inspect a copy
        // or plant a paste.
        canvas->SetClipboard([this] { return clipboard; }, [this](const std::string& text) { clipboard = text; });
        canvas->Build(1920, 1080, 0.016f, drawn);
        dropdown = Named("Quality").GetComponent<Dropdown>();
        field = Named("Name").GetComponent<TextInputField>();
        field->onEndEdit.AddListener([this](const std::string& text) { ended.push_back(text); });
    }

    // The extra Build gives the opened list a frame before more input arrives. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void OpenList() {
        ASSERT_TRUE(Tap(CentreOf(RectOf(Named("Quality")))));
        ASSERT_TRUE(canvas->hasOpenPopup());
        canvas->Build(1920, 1080, 0.016f, drawn);
    }

    void Edit() { ASSERT_TRUE(Tap(CentreOf(RectOf(Named("Name"))))); }

    // Expects the canvas to consume each event, so it suits only input that a widget should use.
    void Keys(std::initializer_list<InputEvent> events) {
        for (const InputEvent& event : events) {
            EXPECT_TRUE(canvas->Handle(event));
        }
    }

    Dropdown* dropdown = nullptr;
    TextInputField* field = nullptr;
    std::string clipboard;
    // Text passed to onEndEdit, one entry for each finished edit, in order.
    std::vector<std::string> ended;
};

TEST_F(Controls, TheDropdownChoosesWithArrowsAndEnterAndScrollsPastItsVisibleRows) {
    OpenList();
    // Nine steps from option 0 reach option 9, beyond the five rows shown at once, so the list has
    // to follow the highlight.
    std::vector<InputEvent> downs(9, Key(WindowKey::Down));
    for (const InputEvent& down : downs) {
        EXPECT_TRUE(canvas->Handle(down));
    }
    EXPECT_TRUE(canvas->Handle(Key(WindowKey::Enter)));
    EXPECT_EQ(dropdown->value(), 9);
    EXPECT_FALSE(canvas->hasOpenPopup());
}

TEST_F(Controls, EscapeAndAnOutsideClickCloseTheListWithoutChoosing) {
    OpenList();
    // Down moves the highlight only; the value changes on Enter or a tap, so Escape leaves it at
    // 0.
    Keys({Key(WindowKey::Down), Key(WindowKey::Escape)});
    EXPECT_FALSE(canvas->hasOpenPopup());
    EXPECT_EQ(dropdown->value(), 0);
    OpenList();
    int clicks = 0;
    Named("Elsewhere").GetComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    EXPECT_TRUE(Tap(CentreOf(RectOf(Named("Elsewhere")))));
    EXPECT_FALSE(canvas->hasOpenPopup());
    EXPECT_EQ(clicks, 0) << "the press that closes the list goes no further";
    EXPECT_EQ(dropdown->value(), 0);
}

TEST_F(Controls, ARowOfTheOpenListIsChosenByTappingIt) {
    OpenList();
    // Two steps stay within the five visible rows, so row positions still count from option 0.
    Keys({Key(WindowKey::Down), Key(WindowKey::Down)});
    canvas->Build(1920, 1080, 0.016f, drawn);
    // The list drops below the dropdown, one dropdown-height per row; the third row is option 2.
    const ScreenRect box = RectOf(Named("Quality"));
    // Screen y grows upwards, so the rows lie at smaller y. With a box 70 high the point is 2.5 *
    // 70 + 4 = 179 below its lower edge, within the third row's 140 to 210.
    const Vector2 third{CentreOf(box).x, box.min.y - box.size.y * 2.5f - 4.0f};
    EXPECT_TRUE(canvas->IsOverUi(third));
    EXPECT_TRUE(Tap(third));
    EXPECT_FALSE(canvas->hasOpenPopup());
    EXPECT_EQ(dropdown->value(), 2);
}

TEST_F(Controls, TheTextFieldTypesEditsAndEndsWithEnter) {
    Edit();
    EXPECT_TRUE(canvas->wantsTextInput());
    // Two Lefts put the caret between e and x. The dash gives "Re-xy", Delete takes the x, and End
    // with Backspace takes the y.
    Keys({Typed("Rexy"), Key(WindowKey::Left), Key(WindowKey::Left), Typed("-"), Key(WindowKey::Delete),
          Key(WindowKey::End), Key(WindowKey::Backspace)});
    EXPECT_EQ(field->text(), "Re-");
    // With its second argument true, Home selects back to the start, so T replaces everything. W
    // is consumed but adds no letter, because text arrives only through Typed events.
    Keys({Key(WindowKey::Home, true), Typed("T"), Key(WindowKey::W)});
    EXPECT_EQ(field->text(), "T") << "a selection is replaced; keys while editing are the field's";
    Keys({Key(WindowKey::Enter)});
    EXPECT_FALSE(canvas->wantsTextInput());
    EXPECT_EQ(ended, std::vector<std::string>{"T"});
}

TEST_F(Controls, TheClipboardCopiesCutsAndPastesUpToTheCharacterLimit) {
    Edit();
    // The third argument makes the key a shortcut: A selects all, C copies.
    Keys({Typed("Trex"), Key(WindowKey::A, false, true), Key(WindowKey::C, false, true)});
    EXPECT_EQ(clipboard, "Trex");
    Keys({Key(WindowKey::X, false, true)});
    EXPECT_EQ(field->text(), "");
    clipboard = "Velociraptor and more\nlines";
    Keys({Key(WindowKey::V, false, true)});
    EXPECT_EQ(field->text(), "Velociraptor") << "cut to the field's limit of 12";
}

TEST_F(Controls, PastedAndTypedControlCharactersNeverEnterTheField) {
    Edit();
    // The literal is split because "\x01c" would be read as a single hexadecimal escape; the typed
    // text below is split for the same reason.
    clipboard = "a\tb\x01"
                "c";
    Keys({Key(WindowKey::V, false, true), Typed("\x7f"
                                                "d")});
    // The tab became a space, while \x01 from the paste and \x7f from the typing were dropped.
    EXPECT_EQ(field->text(), "a bcd");
}

TEST_F(Controls, APressElsewhereEndsTheEdit) {
    Edit();
    Keys({Typed("Rex")});
    // This is the screen centre, between the two widgets. The press ends the edit but is not
    // consumed, unlike the one that closes an open list.
    EXPECT_FALSE(canvas->Handle(Pointer(Kind::PointerDown, {960.0f, 540.0f})));
    EXPECT_FALSE(canvas->wantsTextInput());
    EXPECT_EQ(ended, std::vector<std::string>{"Rex"});
}

// The game's end-run panel open over the HUD.
class PanelKeys : public CanvasScene {
protected:
    void SetUp() override {
        LoadHud();
        Named("DeathPanel").SetActive(false);
        for (const char* name : {"ResumeButton", "EndRunButton"}) {
            // The name is captured by value because the loop variable is gone when a click
            // arrives; the literal it points to stays valid.
            Named(name).GetComponent<Button>()->onClick.AddListener([this, name] { clicks.push_back(name); });
        }
        canvas->Build(1280, 720, 0.016f, drawn);
    }
    std::vector<std::string> clicks;
};

TEST_F(PanelKeys, TabAndArrowsMoveAmongTheOpenPanelsButtonsAndEnterPresses) {
    EXPECT_TRUE(canvas->Handle(Key(WindowKey::Tab)));
    EXPECT_TRUE(canvas->Handle(Key(WindowKey::Enter)));
    EXPECT_TRUE(canvas->Handle(Key(WindowKey::Right)));
    EXPECT_TRUE(canvas->Handle(Key(WindowKey::Enter)));
    // Two steps back from EndRunButton end on EndRunButton again, so focus wraps round instead of
    // stopping at ResumeButton.
    EXPECT_TRUE(canvas->Handle(Key(WindowKey::Tab, true)));
    EXPECT_TRUE(canvas->Handle(Key(WindowKey::Tab, true)));
    EXPECT_TRUE(canvas->Handle(Key(WindowKey::Enter)));
    EXPECT_EQ(clicks, (std::vector<std::string>{"ResumeButton", "EndRunButton", "EndRunButton"}));
}

TEST_F(PanelKeys, WithNoPanelOpenKeysAndEscapeAreTheGames) {
    // No frame is built after the panel is hidden, so Handle itself has to notice that it is
    // closed.
    Named("EndRunPanel").SetActive(false);
    EXPECT_FALSE(canvas->Handle(Key(WindowKey::Tab)));
    EXPECT_FALSE(canvas->Handle(Key(WindowKey::Enter)));
    EXPECT_FALSE(canvas->Handle(Key(WindowKey::Escape)));
    EXPECT_FALSE(canvas->hasOpenPopup());
    EXPECT_TRUE(clicks.empty());
}

} // namespace
} // namespace dino::test
