#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Hosting needs a message thread: the test thread takes that role for the
// whole run.
class JuceRuntime final : public ::testing::Environment
{
public:
    void SetUp() override { runtime = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { runtime.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> runtime;
};

[[maybe_unused]] auto* const juceRuntime = ::testing::AddGlobalTestEnvironment (new JuceRuntime());
} // namespace
