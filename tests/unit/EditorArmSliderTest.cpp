/*
 * Drives the intensity knob by calling its mouse handlers directly, then checks both the knob's
 * value and the value the processor holds for the same parameter. Gesture builds the events and
 * plays press, drags and release in order, while HostValues records what a processor listener
 * receives in the meantime. With the binaryArm property set, a click toggles between 0 and 100 and
 * a drag settles on one of the two when released. The last test runs the same gestures without the
 * property and expects an ordinary slider.
 */
#include "support/EditorProbe.h"
#include "support/ParameterValues.h"

#include <gtest/gtest.h>

// The intensity knob as an arm switch, driven by synthetic mouse gestures.

namespace
{
struct Gesture
{
    juce::Slider& slider;
    juce::Point<float> start { 80, 80 };

    // The press position is passed as start, so the distance a handler measures from the press is
    // exactly the offset. The click count stays 1, even for the event given to mouseDoubleClick.
    juce::MouseEvent at (juce::Point<float> offset, bool dragged) const
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(),
                 start + offset,
                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                 juce::MouseInputSource::defaultPressure,
                 juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation,
                 juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY,
                 &slider,
                 &slider,
                 now,
                 start,
                 now,
                 1,
                 dragged };
    }

    // Presses, visits each offset in turn and releases at the last.
    void run (const std::vector<juce::Point<float>>& path, const std::function<void()>& beforeRelease = {})
    {
        slider.mouseDown (at ({}, false));
        juce::Point<float> last;
        for (auto offset : path)
        {
            slider.mouseDrag (at (offset, true));
            last = offset;
        }
        // Runs after the last drag has moved the knob but before the release is handled, which is
        // the moment a snap decides from.
        if (beforeRelease)
            beforeRelease();
        slider.mouseUp (at (last, ! path.empty()));
    }
};

TEST (ArmSlider, ClicksToggleAndDragsSnapToTheNearerEnd)
{
    FillProgramEditor page;
    auto& knob = page.probe.intensitySlider();
    ASSERT_TRUE ((bool) knob.getProperties()["binaryArm"]);
    Gesture gesture { knob };
    // Puts the knob at an exact value just before release, so the snap cases don't depend on drag
    // sensitivity. It is silent, so the parameter doesn't hear this in-between value.
    const auto releaseAt = [&knob] (double v) { return [&knob, v] { knob.setValue (v, juce::dontSendNotification); }; };

    struct Case
    {
        const char* name;
        double before;
        std::vector<juce::Point<float>> path;
        double releasedAt;
        double expected;
    };
    // The midpoint counts as ON for both gestures: a click at 50 goes to 0, a drag released at 50
    // goes to 100. The 3.4 and 3.5 px rows both end back at the press point with the dragged flag
    // set, so the furthest travel tells a click from a drag, not the flag or the final offset.
    const std::vector<Case> cases {
        { "a click on OFF arms", 0, {}, 0, 100 },
        { "a click on ON disarms", 100, {}, 100, 0 },
        { "a click at exactly 50 disarms", 50, {}, 50, 0 },
        { "3.4 px out and back is a click", 0, { { 3.4f, 0 }, { 0, 0 } }, 0, 100 },
        { "3.5 px once is a drag, even back at the start", 0, { { 3.5f, 0 }, { 0, 0 } }, 0, 0 },
        { "a drag released at 49.99 snaps OFF", 0, { { 0, -20 }, { 0, -30 } }, 49.99, 0 },
        { "a drag released at 50 snaps ON", 0, { { 0, -20 }, { 0, -30 } }, 50, 100 },
    };
    for (const auto& c : cases)
    {
        knob.setValue (c.before, juce::sendNotificationSync);
        gesture.run (c.path, releaseAt (c.releasedAt));
        EXPECT_EQ (knob.getValue(), c.expected) << c.name;
        EXPECT_EQ (plainValue (page.processor, "intensity"), (float) c.expected) << c.name << ": the host hears it";
    }
}

// The values the host is sent for one parameter, in order.
struct HostValues : juce::AudioProcessorListener
{
    HostValues (GrimvaneProcessor& p, const juce::String& id)
        : processor (p), index (p.apvts.getParameter (id)->getParameterIndex())
    {
        processor.addListener (this);
    }
    ~HostValues() override { processor.removeListener (this); }

    // Changes to other parameters arrive here too, hence the index test. The value is normalised,
    // so ON is 1.0, not 100.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int changed, float value) override
    {
        if (changed == index)
            values.push_back (value);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    GrimvaneProcessor& processor;
    int index;
    std::vector<float> values;
};

TEST (ArmSlider, ADoubleClickIsTwoTogglesAndNothingElse)
{
    FillProgramEditor page;
    auto& knob = page.probe.intensitySlider();
    Gesture gesture { knob };

    for (const double before : { 100.0, 0.0 })
    {
        knob.setValue (before, juce::sendNotificationSync);
        HostValues host (page.processor, "intensity");
        gesture.run ({});
        gesture.run ({});
        // JUCE reports a double-click after the second release, so it comes last here. A plain
        // slider would return to its default at this point.
        knob.mouseDoubleClick (gesture.at ({}, false));

        // From 100 the host must hear 0 then 1, from 0 it must hear 1 then 0. Comparing the whole
        // list also catches a third value sent by the double-click.
        const float first = before > 0 ? 0.0f : 1.0f;
        EXPECT_EQ (host.values, (std::vector<float> { first, 1.0f - first })) << "from " << before;
        EXPECT_EQ (knob.getValue(), before);
    }
}

TEST (ArmSlider, WithoutTheArmPropertyItIsAPlainSlider)
{
    OpenEditor open;
    auto& knob = open.probe.intensitySlider();
    ASSERT_FALSE ((bool) knob.getProperties()["binaryArm"]);
    Gesture gesture { knob };

    knob.setValue (30, juce::sendNotificationSync);
    gesture.run ({});
    EXPECT_EQ (knob.getValue(), 30) << "a click changes nothing";

    // 15 of 150 px is a tenth of the 0 to 100 range, so 30 becomes about 40 and stays there, with
    // no snap to an end.
    gesture.run ({ { 0, -6 }, { 0, -15 } });
    EXPECT_NEAR (knob.getValue(), 40, 0.5) << "15 px up of 150 px for the range";
    EXPECT_EQ (plainValue (open.processor, "intensity"), (float) knob.getValue());

    knob.mouseDoubleClick (gesture.at ({}, false));
    EXPECT_EQ (plainValue (open.processor, "intensity"), 0.0f) << "a double-click returns it to its default";
}
} // namespace
