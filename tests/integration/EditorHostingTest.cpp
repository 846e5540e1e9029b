#include "BuiltPlugin.h"

TEST (EditorHosting, TheBundleOpensItsEditorAtTheDesignSize)
{
    const auto host = loadBuiltPlugin();
    ASSERT_NE (host, nullptr);
    auto& plugin = host->instance();
    ASSERT_TRUE (plugin.hasEditor());

    // Twice, as a host does when the user closes and reopens the window.
    for (int opening = 0; opening < 2; ++opening)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditor());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 860);
        EXPECT_EQ (editor->getHeight(), 600);
    }
}
