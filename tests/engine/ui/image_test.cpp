// tests/engine/ui/image_test.cpp
// Fill amounts, the part of a filled image that shows, the aspect-kept
// rectangle, and sliders driving their fill image.
#include <gtest/gtest.h>

#include <memory>

#include "engine/ui/slider.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace rs;
using rs::test::UITest;

namespace {
// Checks each side within 1e-4 on its own, so a failure shows which part of the rectangle is off
// and the label tells which case it was.
void ExpectRect(const ScreenRect& got, const ScreenRect& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.width, want.width, 1e-4f) << what;
    EXPECT_NEAR(got.height, want.height, 1e-4f) << what;
}
}  // namespace

using ImageTest = UITest;

TEST_F(ImageTest, FillAmountStaysInZeroToOne) {
    Image& img = ImageControl("Bar", nullptr, {0, 0}, {100, 10});
    const std::pair<float, float> rows[] = {{0.25f, 0.25f}, {-0.5f, 0}, {1.5f, 1}, {0, 0}, {1, 1}};
    for (auto [set, want] : rows) {
        // Amounts outside the range are clamped as they are set, so -0.5 reads back as 0 and 1.5
        // as 1.
        img.SetFillAmount(set);
        EXPECT_EQ(img.fillAmount(), want) << "set " << set;
    }
}

TEST_F(ImageTest, FilledPartGrowsFromTheOrigin) {
    struct Row {
        Image::FillMethod method;
        Image::FillOrigin origin;
        float amount;
        ScreenRect want;  // of a 200x20 image at (100, 50)
    };
    // The far edge stays put for Right and Top: a quarter of 200 is 50 wide, so x is 100 + 200 -
    // 50 = 250, and half of 20 is 10 high, so y is 50 + 20 - 10 = 60. At amount 0 the rectangle
    // keeps its place with no width.
    const Row rows[] = {
        {Image::FillMethod::Horizontal, Image::FillOrigin::Left, 0.25f, {100, 50, 50, 20}},
        {Image::FillMethod::Horizontal, Image::FillOrigin::Right, 0.25f, {250, 50, 50, 20}},
        {Image::FillMethod::Horizontal, Image::FillOrigin::Right, 1, {100, 50, 200, 20}},
        {Image::FillMethod::Horizontal, Image::FillOrigin::Left, 0, {100, 50, 0, 20}},
        {Image::FillMethod::Vertical, Image::FillOrigin::Bottom, 0.5f, {100, 50, 200, 10}},
        {Image::FillMethod::Vertical, Image::FillOrigin::Top, 0.5f, {100, 60, 200, 10}},
    };
    Image& img = ImageControl("Bar", nullptr, {100, 50}, {200, 20});
    img.type = Image::Type::Filled;
    ScreenRect full = img.rectTransform()->worldRect();
    ExpectRect(full, {100, 50, 200, 20}, "whole image");
    for (const Row& r : rows) {
        img.fillMethod = r.method;
        img.fillOrigin = r.origin;
        img.SetFillAmount(r.amount);
        ExpectRect(img.FilledRect(full), r.want, "origin " + std::to_string(static_cast<int>(r.origin)));
    }
    // A simple image shows all of itself whatever its fill amount.
    img.type = Image::Type::Simple;
    // The last row left a vertical fill of 0.5 from the top, so only the Simple type explains the
    // full rectangle here.
    ExpectRect(img.FilledRect(full), full, "simple");
    // The free function clamps too.
    ExpectRect(FilledRect(full, 3, Image::FillOrigin::Right), full, "clamped");
}

TEST_F(ImageTest, PreserveAspectCentresTheSprite) {
    Image& img = ImageControl("Icon", nullptr, {0, 0}, {100, 50});
    auto sprite = std::make_shared<Sprite>();
    sprite->width = 32;
    sprite->height = 32;
    // The image shares this sprite, so the height changed further down reaches it without
    // assigning again.
    img.sprite = sprite;
    ScreenRect full = img.rectTransform()->worldRect();
    ExpectRect(img.DrawnRect(full), full, "off");
    img.preserveAspect = true;
    // Aspect 1 in 100x50 is limited by the height: 50x50, with the spare 50 split into 25 on each
    // side.
    ExpectRect(img.DrawnRect(full), {25, 0, 50, 50}, "square in a wide rect");
    sprite->height = 0;  // unknown size: the whole rect
    ExpectRect(img.DrawnRect(full), full, "unknown size");
    // Limited by the width this time: 50 / 2 = 25 high, and the spare 75 halves to 37.5 below.
    ExpectRect(PreserveAspectRect({0, 0, 50, 100}, 2), {0, 37.5f, 50, 25}, "wide in a tall rect");
}

TEST_F(ImageTest, SliderClampsItsValueAndFillsItsImage) {
    Image& fill = ImageControl("Fill", nullptr, {0, 0}, {100, 10});
    fill.type = Image::Type::Filled;
    Slider& s = fill.gameObject().AddComponent<Slider>();
    s.fillImage = &fill;
    s.SetMaxValue(10);
    std::vector<float> changes;
    // Added after the maximum is set, so the list holds only what the SetValue calls below report.
    s.onValueChanged.Add([&](float v) { changes.push_back(v); });

    s.SetValue(2.5f);
    EXPECT_EQ(s.value(), 2.5f);
    // The fill is the value's share of the range, 2.5 / 10.
    EXPECT_EQ(fill.fillAmount(), 0.25f);
    s.SetValue(-5);
    EXPECT_EQ(s.value(), 0);
    EXPECT_EQ(fill.fillAmount(), 0);
    s.SetValue(99);
    EXPECT_EQ(s.value(), 10);
    s.SetValue(99);  // no change, no event
    // Listeners get the clamped value, 0 rather than -5. The second 99 clamps to the 10 already
    // held, so it adds nothing.
    EXPECT_EQ(changes, (std::vector<float>{2.5f, 0, 10}));

    // Narrowing the range keeps the value inside it.
    s.SetMaxValue(4);
    EXPECT_EQ(s.value(), 4);
    // The value dropped from 10 to 4, and 4 / 4 fills the image.
    EXPECT_EQ(fill.fillAmount(), 1);
}
