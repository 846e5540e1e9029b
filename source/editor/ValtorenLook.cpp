/*
 * Paints the editor's buttons, toggles, combo boxes, sliders and knobs. One set of JUCE callbacks
 * serves many kinds of control: flags set as properties on a component choose its face, and
 * another property gives its accent colour, so a control changes its look without a class of its
 * own. Faces are mostly laid out in window pixels, while text and small marks are laid out in
 * design units under a transform by scale. Helpers at the top draw the chip and step faces, dim
 * disabled controls and hold the knob's measurements.
 */
#include "editor/EditorFonts.h"
#include "editor/EditorStyle.h"
#include "editor/PluginEditor.h"

using namespace editorPalette;

namespace
{
// The component's bounds pulled in by half a pixel, so that a one-pixel outline covers whole
// pixels instead of blurring over two: a 100 by 20 button gives 0.5 to 99.5 by 0.5 to 19.5. The
// size stops at zero for a component not yet laid out.
juce::Rectangle<float> faceOf (const juce::Component& c)
{
    return { 0.5f, 0.5f, std::max (c.getWidth() - 1.0f, 0.0f), std::max (c.getHeight() - 1.0f, 0.0f) };
}

float nonNegative (float v) { return std::max (v, 0.0f); }

// While it lives, what is drawn for a disabled control is composited at a
// reduced opacity (fill, outline and text alike), as JUCE's own looks dim theirs.
class DimmedWhenDisabled
{
public:
    DimmedWhenDisabled (juce::Graphics& graphics, const juce::Component& control)
        : g (graphics), dimmed (! control.isEnabled())
    {
        if (dimmed)
            g.beginTransparencyLayer (0.4f);
    }
    // The layer is composited here, so the object must be a named local that outlives all drawing
    // it is meant to dim.
    ~DimmedWhenDisabled()
    {
        if (dimmed)
            g.endTransparencyLayer();
    }

private:
    juce::Graphics& g;
    // Read once at construction, so begin and end of the layer stay paired whatever happens to the
    // control in between.
    const bool dimmed;
    JUCE_DECLARE_NON_COPYABLE (DimmedWhenDisabled)
};

// Callers subtract fixed margins from a control's size without checking; a control narrower than
// its margins gives a zero width here rather than a negative one.
void fillRect (juce::Graphics& g, juce::Colour colour, float x, float y, float w, float h)
{
    g.setColour (colour);
    g.fillRect (juce::Rectangle<float> (x, y, nonNegative (w), nonNegative (h)));
}

void drawChip (juce::Graphics& g, juce::Button& button, juce::Colour accent, bool highlighted, bool down)
{
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    const bool currentBar = hasFlag (button, "currentBar");

    if (button.getToggleState())
    {
        drawPlate (g, faceOf (button), accent.withAlpha ((juce::uint8) (down ? 0x57 : 0x33)),
                   accent.withAlpha ((juce::uint8) 0xEB), 3.5f);
        // Twelve pixels wide and centred: on a 60-pixel chip it runs from 24 to 36.
        if (hasFlag (button, "targetBarButton"))
            fillRect (g, brass, w / 2 - 6, 2.5f, 12, 2);
    }
    else
    {
        // The current bar's outline wins over hovering, so it stays recognisable under the mouse.
        const auto outline = currentBar    ? signalMint.withAlpha ((juce::uint8) 0xB8)
                             : highlighted ? brassDeep.withAlpha ((juce::uint8) 0xB8)
                                           : brassDeep.withAlpha ((juce::uint8) 0x61);
        drawPlate (g, faceOf (button), voidBlack, outline, 3.5f);
    }

    if (currentBar)
    {
        // A missing property reads as 0 and draws an empty bar. A chip 65 pixels wide at progress
        // 0.5 gets (65 - 5) * 0.5 = 30 pixels.
        const auto p = juce::jlimit (0.0f, 1.0f, (float) (double) button.getProperties()["currentProgress"]);
        fillRect (g, signalMint.withAlpha ((juce::uint8) 0xE0), 2.5f, h - 3.5f, (w - 5) * p, 2);
    }
}

void drawStep (juce::Graphics& g, juce::Button& button, bool highlighted, bool down)
{
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();

    // This kind paints nothing at rest, leaving what lies behind it visible, and only an outline
    // when hovered or pressed. It is tested before the enabled state, so it never gets the
    // disabled face.
    if (hasFlag (button, "performKickStep"))
    {
        if (! highlighted && ! down)
            return;
        g.setColour (down ? signalMint.withAlpha ((juce::uint8) 0xEB) : voltage.withAlpha ((juce::uint8) 0xB8));
        g.drawRoundedRectangle ({ 3.0f, 3.5f, nonNegative (w - 6), nonNegative (h - 7) }, 3.0f, down ? 2.0f : 1.0f);
        return;
    }

    // Returns before stepState is read, so a disabled step looks the same whatever it holds.
    if (! button.isEnabled())
    {
        drawPlate (g, faceOf (button), voidBlack.withAlpha ((juce::uint8) 0xB8), quiet.withAlpha ((juce::uint8) 0x1A), 2.5f);
        fillRect (g, quiet.withAlpha ((juce::uint8) 0x17), 7.5f, 12.5f, w - 15, h - 25);
        return;
    }

    // An unset property converts to 0, the empty step. Values of 2 and above share one look.
    const int state = (int) button.getProperties()["stepState"];
    const bool active = hasFlag (button, "activeStep");
    const bool muted = hasFlag (button, "mutedLane");
    // Multiplied into the float alphas below: a muted step in state 1 is filled at 0.56 * 0.27,
    // about 0.15. The marks with fixed alphas choose their muted value themselves.
    const float dim = muted ? 0.27f : 1.0f;

    const auto fill = state <= 0   ? voidBlack
                      : state == 1 ? voltage.withAlpha ((down ? 0.82f : 0.56f) * dim)
                                   : voltage.withAlpha ((down ? 0.94f : 0.72f) * dim);
    // The active step's outline takes precedence over state and hovering; the state can still be
    // read from the fill and the bars.
    const auto outline = active       ? signalMint.withAlpha ((juce::uint8) (muted ? 0x85 : 0xF2))
                         : state <= 1 ? voltage.withAlpha ((highlighted ? 0.86f : 0.34f) * dim)
                                      : brass.withAlpha (0.84f * dim);
    drawPlate (g, faceOf (button), fill, outline, 2.5f);

    // State 1 gets neither mark: it is told apart by its fill alone.
    if (state <= 0)
        fillRect (g, quiet.withAlpha ((highlighted ? 0.26f : 0.13f) * dim), 7.5f, 11.5f, w - 15, h - 23);
    else if (state >= 2)
        fillRect (g, brass.withAlpha ((juce::uint8) (muted ? 0x45 : 0xFF)), 4.5f, 3.5f, w - 9, 3);

    if (active)
        fillRect (g, signalMint.withAlpha ((juce::uint8) (muted ? 0x75 : 0xD1)), 2.5f, h - 3.5f, w - 5, 2);
}

// The drawing constants of a rotary knob, small in the fill lanes and large
// for the intensity knob.
struct KnobStyle
{
    // The inset must leave room outside the knob's disc for the halo and the ticks. In the large
    // style 19 pixels hold a halo of 14 and lit ticks ending at 13.
    float inset, haloGrowth;
    int tickIntervals;
    // Tick distances are measured outwards from the disc's radius.
    float tickStart, tickEndUnlit, tickEndLit, litTickThickness;
    // These are measured inwards from the disc's edge, so a larger inset gives a smaller circle.
    float rimInset, bodyInset, ringInset;
    // The font factor multiplies the radius: a large knob of radius 50 has text of height 21.
    float pointerHalfWidth, valueFontFactor, valueTextInset;
};

// The values are matched to KnobStyle's fields by position, so a field added or moved there must
// be added or moved in both lists here. Only the compact inset follows the control's size; the
// rest are fixed pixels.
KnobStyle knobStyle (bool compact, int width, int height)
{
    if (compact)
        return { 0.09f * (float) std::min (width, height), 2, 12, 1.5f, 3, 4, 1.3f, 2.5f, 5, 5.5f, 1.0f, 0.54f, 6 };
    return { 19, 14, 48, 5, 9, 13, 2.2f, 6, 11, 12, 1.8f, 0.42f, 20 };
}

juce::String knobValueText (const juce::Slider& slider, bool binary, float pos)
{
    if (binary)
        return pos >= 1.0f ? "ON" : "OFF";
    if (slider.getTextValueSuffix().contains ("st"))
        return juce::String (slider.getValue(), 1);
    return juce::String (juce::roundToInt (slider.getValue()));
}
} // namespace

// These colours reach the parts painted by inherited code, such as a slider's value box; the faces
// painted below take theirs from the palette and the component's accent.
GrimvaneEditor::ValtorenLook::ValtorenLook()
{
    setColour (juce::ComboBox::backgroundColourId, voidBlack);
    setColour (juce::ComboBox::outlineColourId, brassDeep.withAlpha ((juce::uint8) 0xB2));
    setColour (juce::ComboBox::textColourId, bone);
    setColour (juce::ComboBox::arrowColourId, brass);
    setColour (juce::PopupMenu::backgroundColourId, plateDeep);
    setColour (juce::PopupMenu::textColourId, bone);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, voltage.withAlpha ((juce::uint8) 0xA6));
    setColour (juce::Slider::textBoxTextColourId, bone);
    setColour (juce::Slider::textBoxBackgroundColourId, voidBlack);
    setColour (juce::Slider::textBoxOutlineColourId, brassDeep.withAlpha ((juce::uint8) 0x8C));
}

void GrimvaneEditor::ValtorenLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                         bool highlighted, bool down)
{
    const auto accent = propertyColour (button, brass);
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    const bool on = button.getToggleState();
    // A chip that also carries the buildStep flag is drawn as a chip.
    const bool chip = hasFlag (button, "selectorChip");

    // A step has a disabled face of its own.
    if (! chip && hasFlag (button, "buildStep"))
        return drawStep (g, button, highlighted, down);

    // Created after the step has returned, since dimming on top of the step's disabled face would
    // fade it twice. It covers every branch below.
    const DimmedWhenDisabled dimmed (g, button);
    if (chip)
        drawChip (g, button, accent, highlighted, down);
    else if (hasFlag (button, "programRow"))
    {
        // A row that is neither selected nor hovered paints nothing, so the panel behind shows
        // through.
        if (on || highlighted)
        {
            g.setColour (on ? accent.withAlpha ((juce::uint8) 0x29) : bone.withAlpha ((juce::uint8) 0x09));
            g.fillRect (faceOf (button));
        }
        if (on)
            fillRect (g, accent, 0.5f, 0.5f, 3, h - 1);
    }
    else if (hasFlag (button, "modeTab"))
    {
        if (on)
        {
            drawPlate (g, faceOf (button), accent.withAlpha ((juce::uint8) 0x21), accent.withAlpha ((juce::uint8) 0xCC), 5);
            fillRect (g, accent, 8.5f, h - 3.5f, w - 17, 3);
        }
        else
            drawPlate (g, faceOf (button), plateDeep, brassDeep.withAlpha ((juce::uint8) (highlighted ? 0xBF : 0x6B)), 5);
    }
    else if (hasFlag (button, "loadSample"))
        drawPlate (g, faceOf (button), accent.withAlpha ((juce::uint8) (down ? 0x8C : 0x57)),
                   accent.withAlpha ((juce::uint8) (highlighted ? 0xF2 : 0x94)), 5);
    else
        drawPlate (g, faceOf (button), down ? accent.withAlpha ((juce::uint8) 0x61) : plateDeep,
                   accent.withAlpha ((juce::uint8) (highlighted ? 0xF2 : 0x94)), 5);
}

void GrimvaneEditor::ValtorenLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    // A step shows its state by colour and bars alone, so its caption is not painted.
    if (hasFlag (button, "buildStep"))
        return;

    const bool programRow = hasFlag (button, "programRow");
    const bool modeTab = hasFlag (button, "modeTab");
    const bool on = button.getToggleState();
    // Must be declared before the dimming layer: locals are destroyed in reverse order, so the
    // layer ends first and the saved graphics state is restored after it.
    const juce::Graphics::ScopedSaveState saved (g);
    const DimmedWhenDisabled dimmed (g, button);
    g.addTransform (juce::AffineTransform::scale (scale));
    // Under the transform, sizes are in design units: a button 150 pixels wide at scale 1.5 is 100
    // units, and its margins and font sizes grow with the window.
    const int w = juce::roundToInt ((float) button.getWidth() / scale), h = juce::roundToInt ((float) button.getHeight() / scale);

    g.setColour (on || highlighted ? bone : quiet);
    g.setFont (programRow ? monoFont (8, on) : uiFont (modeTab ? 10.0f : 9.0f));
    // One line, squeezed to no less than 0.64 of its width before JUCE shortens it with an
    // ellipsis.
    if (programRow)
        g.drawFittedText (button.getButtonText(), 8, 2, w - 16, h - 4, juce::Justification::centredLeft, 1, 0.64f);
    else
        g.drawFittedText (button.getButtonText(), 6, 2, w - 12, h - 4, juce::Justification::centred, 1, 0.64f);

    if (modeTab && on)
    {
        g.setColour (propertyColour (button, brass));
        g.fillRect (7, h / 2 - 2, 4, 4);
    }
}

// Unlike the buttons, the whole face is drawn under the transform, so the box, its corners and its
// inset scale along with the text.
void GrimvaneEditor::ValtorenLook::drawToggleButton (juce::Graphics& g, juce::ToggleButton& toggle, bool highlighted, bool)
{
    const auto accent = propertyColour (toggle, voltage);
    const juce::Graphics::ScopedSaveState saved (g);
    const DimmedWhenDisabled dimmed (g, toggle);
    g.addTransform (juce::AffineTransform::scale (scale));
    const int w = juce::roundToInt ((float) toggle.getWidth() / scale), h = juce::roundToInt ((float) toggle.getHeight() / scale);
    const auto box = juce::Rectangle<int> (w, h).reduced (1).toFloat();

    if (toggle.getToggleState())
    {
        drawPlate (g, box, accent.withAlpha ((juce::uint8) 0xBD), accent.brighter (0.2f), 5);
        fillRect (g, signalMint, 8, 7, 4, 4);
        g.setColour (bone);
    }
    else
    {
        drawPlate (g, box, plateDeep, brassDeep.withAlpha ((juce::uint8) (highlighted ? 0xE6 : 0x80)), 5);
        g.setColour (highlighted ? quiet.brighter (0.3f) : quiet);
    }

    g.setFont (uiFont (9));
    // Captions may wrap onto a second line here, unlike those of text buttons.
    g.drawFittedText (toggle.getButtonText(), 6, 3, w - 12, h - 6, juce::Justification::centred, 2, 0.7f);
}

void GrimvaneEditor::ValtorenLook::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                                 int, int, int, int, juce::ComboBox& box)
{
    const auto accent = propertyColour (box, brass);
    // The plate is drawn in window pixels, before the transform is applied for the arrow.
    drawPlate (g, { 0.5f, 0.5f, nonNegative (width - 1.0f), nonNegative (height - 1.0f) },
               isButtonDown ? plate : voidBlack, accent.withAlpha ((juce::uint8) 0x9E), 4);

    // In design units, so the arrow keeps its place 12 to 20 units from the right edge at any
    // scale.
    const auto w = (float) width / scale, h = (float) height / scale;
    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::scale (scale));
    juce::Path arrow;
    arrow.startNewSubPath (w - 20, h / 2 - 2);
    arrow.lineTo (w - 16, h / 2 + 2);
    arrow.lineTo (w - 12, h / 2 - 2);
    g.setColour (accent);
    g.strokePath (arrow, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void GrimvaneEditor::ValtorenLook::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const bool lane = hasFlag (box, "laneSource");
    const float w = (float) box.getWidth() / scale, h = (float) box.getHeight() / scale;
    // The widths stop the text short of the arrow, which begins at w - 20: the lane's label ends
    // at 6 + w - 27 = w - 21 and the other at 8 + w - 30 = w - 22. Moving the arrow in
    // drawComboBox means changing these too.
    const auto inDesign = lane ? juce::Rectangle<float> (6, 1, std::max (w - 27, 0.0f), std::max (h - 2, 0.0f))
                               : juce::Rectangle<float> (8, 1, std::max (w - 30, 0.0f), std::max (h - 2, 0.0f));
    // The label is a child component placed in window pixels, so both bounds and font are
    // multiplied by scale here instead of relying on a transform.
    label.setBounds ((inDesign * scale).toNearestInt());
    label.setFont (uiFont ((lane ? 8.5f : 10.0f) * scale));
}

juce::PopupMenu::Options GrimvaneEditor::ValtorenLook::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    auto options = juce::LookAndFeel_V2::getOptionsForComboBoxPopupMenu (box, label);
    // The popup may be wider than its box: a box of 200 pixels opens a list of at least 440, one
    // of 600 a list of at least 600.
    if (hasFlag (box, "wideSamplePopup"))
        return options.withMinimumWidth (std::max (box.getWidth(), 440));
    return options;
}

// A slider's value box: JUCE's 15-pixel text, at the editor's scale.
juce::Font GrimvaneEditor::ValtorenLook::getLabelFont (juce::Label& label)
{
    // A label whose parent is a slider is that slider's value box; other labels keep the inherited
    // font.
    if (dynamic_cast<juce::Slider*> (label.getParentComponent()) != nullptr)
        return label.getFont().withHeight (15.0f * scale);
    return LookAndFeel_V4::getLabelFont (label);
}

// A vertical slider keeps an eighth of its height at each end, so a short
// strip still has travel (JUCE keeps up to 12 pixels).
int GrimvaneEditor::ValtorenLook::getSliderThumbRadius (juce::Slider& slider)
{
    const int radius = LookAndFeel_V4::getSliderThumbRadius (slider);
    // For a strip 40 pixels high the radius is at most 40 / 8 = 5, leaving 30 pixels of travel
    // where a radius of 12 would leave 16.
    return slider.isVertical() ? std::min (radius, slider.getHeight() / 8) : radius;
}

// Here sliderPos is a pixel coordinate, not a proportion as in drawRotarySlider. Every style other
// than LinearVertical is drawn as a horizontal bar.
void GrimvaneEditor::ValtorenLook::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                     float sliderPos, float, float,
                                                     juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto accent = propertyColour (slider, voltage);
    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;

    if (style == juce::Slider::LinearVertical)
    {
        const auto cx = fx + fw / 2;
        fillRect (g, voidBlack, cx - 2.5f, fy, 5, fh);
        // Window y grows downwards, so the filled part runs from the thumb to the bottom: with fy
        // 5, fh 30 and the thumb at 20 it is 15 pixels high.
        fillRect (g, accent, cx - 1.5f, sliderPos, 3, fy + fh - sliderPos);
        fillRect (g, bone, cx - 7, sliderPos - 1.5f, 14, 3);
    }
    else
    {
        const auto cy = fy + fh / 2;
        fillRect (g, voidBlack, fx, cy - 2, fw, 4);
        fillRect (g, accent, fx, cy - 1.5f, sliderPos - fx, 3);
        fillRect (g, bone, sliderPos - 3, cy - 5, 6, 10);
    }
}

void GrimvaneEditor::ValtorenLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                     float sliderPos, float startAngle, float endAngle,
                                                     juce::Slider& slider)
{
    const bool binary = hasFlag (slider, "binaryArm");
    const auto accent = propertyColour (slider, brass);
    const auto style = knobStyle (hasFlag (slider, "compactKnob"), width, height);
    // A binary knob is snapped to one end, so halo, ticks, pointer and text all agree, even while
    // a drag is partway.
    const float pos = binary ? (sliderPos >= 0.5f ? 1.0f : 0.0f) : sliderPos;

    const juce::Rectangle<float> inner (x + style.inset, y + style.inset, nonNegative (width - 2 * style.inset),
                                        nonNegative (height - 2 * style.inset));
    const auto centre = inner.getCentre();
    // Half the shorter side, so ticks and pointer stay on a circle that fits when the control is
    // not square.
    const auto r = 0.5f * std::min (inner.getWidth(), inner.getHeight());

    g.setColour (accent.withAlpha (0.075f + 0.12f * pos));
    g.fillEllipse (inner.expanded (style.haloGrowth));

    // Inclusive, so both ends of the travel get a tick: 12 intervals make 13 ticks.
    for (int i = 0; i <= style.tickIntervals; ++i)
    {
        const auto t = (float) i / (float) style.tickIntervals;
        const auto angle = startAngle + t * (endAngle - startAngle);
        // JUCE measures rotary angles clockwise from the top and y grows downwards, hence the
        // minus: angle 0 gives (0, -1), straight up.
        const juce::Point<float> direction (std::sin (angle), -std::cos (angle));
        // The first tick is lit even at 0. At 0.5 with 12 intervals, ticks 0 to 6 are lit, and
        // those past 0.68 of the travel change to the accent colour.
        const bool lit = pos >= t;
        g.setColour (lit ? (t > 0.68f ? accent : brass) : juce::Colour (0xFF3A3147u));
        const auto end = r + (lit ? style.tickEndLit : style.tickEndUnlit);
        g.drawLine ({ centre + direction * (r + style.tickStart), centre + direction * end },
                    lit ? style.litTickThickness : 1.0f);
    }

    // Painted from the outside in: each disc covers the middle of the one before and leaves a ring
    // of it showing.
    g.setColour (brassDeep);
    g.fillEllipse (inner);
    g.setColour (voidBlack);
    g.fillEllipse (inner.reduced (style.rimInset));
    g.setColour (juce::Colour (0xFF2A2236u));
    g.fillEllipse (inner.reduced (style.bodyInset));
    g.setColour (bone.withAlpha ((juce::uint8) 0x14));
    g.drawEllipse (inner.reduced (style.ringInset), 1.0f);

    juce::Path pointer;
    // Built pointing straight up around the origin, from 0.66 to 0.35 of the radius: for r = 50,
    // from 33 to 17.5 pixels above the centre.
    pointer.addRectangle (-style.pointerHalfWidth, -0.66f * r, 2 * style.pointerHalfWidth, 0.31f * r);
    // The rotation must come before the move to the centre, because it turns about the origin. It
    // uses the same angle formula as the ticks, so the pointer meets the last lit one.
    pointer.applyTransform (juce::AffineTransform::rotation (startAngle + pos * (endAngle - startAngle))
                                .translated (centre));
    g.setColour (pos > 0.68f ? accent : brass);
    g.fillPath (pointer);

    g.setColour (bone);
    g.setFont (displayFont (r * style.valueFontFactor));
    // Drawn last, over the discs and the pointer, with an ellipsis if the text does not fit.
    g.drawText (knobValueText (slider, binary, pos), inner.reduced (style.valueTextInset),
                juce::Justification::centred, true);
}
