// Runs every test inside a JUCE GUI initialiser (message manager, timers), with HOME and the XDG
// folders pointing into a fresh temporary folder so that no test touches the real user's files,
// and with every JUCE assertion failing the running test.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

namespace
{
class AssertionsFailTests final : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        if (message.startsWith ("JUCE Assertion failure"))
            ADD_FAILURE() << message;
        else
            std::cerr << message << std::endl;
    }
};

juce::File makeSandboxHome()
{
    auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("sombrix2-test-home-" + juce::Uuid().toString());
    home.createDirectory();
    for (const auto* variable : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
    {
        const auto path =
            juce::String (variable) == "HOME" ? home : home.getChildFile (juce::String (variable).toLowerCase());
        setenv (variable, path.getFullPathName().toRawUTF8(), 1);
    }
    return home;
}
} // namespace

int main (int argc, char** argv)
{
    const auto home = makeSandboxHome();
    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        AssertionsFailTests logger;
        juce::Logger::setCurrentLogger (&logger);
        result = RUN_ALL_TESTS();
        juce::Logger::setCurrentLogger (nullptr);
    }
    home.deleteRecursively();
    return result;
}
