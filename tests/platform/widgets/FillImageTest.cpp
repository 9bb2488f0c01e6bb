/*
 * Checks how images and labels treat bad numbers. Setters clamp a finite fill to 0 to 1 and ignore
 * non-finite input, keeping the old value, while afterLoad reports a non-finite fill as an error
 * text.
 */
#include "platform/Widgets.h"

#include <gtest/gtest.h>

#include "WidgetTestSupport.h"

namespace dino::test {
namespace {

TEST(FillImage, FillIsClampedToZeroToOneAndNonFiniteAmountsAreRefused) {
    struct Case {
        float input;
        float expected;
    };
    // Minus infinity shows the difference between refusing and clamping: clamping would give 0,
    // refusing leaves the full 1.
    const Case cases[] = {
        {0.3f, 0.3f}, {-0.5f, 0.0f}, {1.5f, 1.0f}, {kInfinity, 1.0f}, {-kInfinity, 1.0f}, {kNaN, 1.0f},
    };
    for (const Case& c : cases) {
        FillImage image; // starts full, which a refused amount leaves it at
        image.SetFillAmount(c.input);
        EXPECT_EQ(image.fillAmount(), c.expected) << c.input;
    }
}

TEST(FillImage, ANonFiniteColourIsRefused) {
    FillImage image;
    image.SetColour({0.5f, 0.5f, 0.5f, 1.0f});
    // One bad component, alpha included, refuses the whole colour, so no channel is partly
    // updated.
    image.SetColour({kNaN, 0.0f, 0.0f, 1.0f});
    image.SetColour({0.0f, 0.0f, 0.0f, kInfinity});
    EXPECT_EQ(image.colour(), (Color{0.5f, 0.5f, 0.5f, 1.0f}));
}

TEST(FillImage, LoadingClampsTheFillAndRefusesNonFiniteNumbers) {
    const ComponentType& type = TypeOf<FillImage>();
    FillImage over;
    *static_cast<float*>(type.FindField("fillAmount")->Address(over)) = 4.0f;
    EXPECT_EQ(type.afterLoad(over, {}), "");
    EXPECT_EQ(over.fillAmount(), 1.0f);

    FillImage nan;
    *static_cast<float*>(type.FindField("fillAmount")->Address(nan)) = kNaN;
    // A non-empty result is the error text; unlike 4, NaN has no nearest legal value to clamp to.
    EXPECT_NE(type.afterLoad(nan, {}), "");
}

TEST(TextLabel, ANonFiniteColourIsRefusedAndTextIsReplaced) {
    TextLabel label;
    label.SetText("Scored: 40");
    // The argument points into the string being replaced, so SetText must not overwrite that
    // storage before it has read the six characters.
    label.SetText(std::string_view(label.text()).substr(0, 6)); // a view into its own text
    label.SetColour({0.0f, 1.0f, 0.0f, 1.0f});
    label.SetColour({0.0f, kNaN, 0.0f, 1.0f});
    EXPECT_EQ(label.text(), "Scored");
    EXPECT_EQ(label.colour(), (Color{0.0f, 1.0f, 0.0f, 1.0f}));
}

} // namespace
} // namespace dino::test
