/*
 * Runs the host executable as a child process and checks what a user of its command line sees:
 * exit code, printed text and the written file. runHost collects the first two, and the tests read
 * the file back with readAudioFile. The render tests compare the file with a loop built in the
 * test, or with the summary that the host printed.
 */
#include "AudioFiles.h"
#include "AudioStats.h"
#include "HardKickLoop.h"

#include <gtest/gtest.h>

namespace
{
struct Run
{
    // Stays -1 when the process does not start or does not finish in time, so such a run fails
    // each exit code check here.
    int exitCode = -1;
    juce::String output;
};

Run runHost (const juce::StringArray& arguments)
{
    juce::StringArray command { KORVATH_HOST_EXECUTABLE };
    command.addArray (arguments);

    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};
    Run run;
    // Reads until the process closes its output. Waiting first could hang a child that has filled
    // the pipe, so the time limit below starts only after the reading.
    run.output = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (60000))
        return run;
    run.exitCode = (int) process.getExitCode();
    return run;
}
} // namespace

TEST (CommandLineRender, DefaultLoopPassesThroughToTheWav)
{
    const auto wav = juce::File (KORVATH_TEST_OUTPUT_DIR).getChildFile ("default-render.wav");
    // A file left by an earlier run must not pass for this one's result.
    wav.deleteFile();

    const auto run = runHost ({ "--out", wav.getFullPathName(), "--bars", "2" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("non-finite 0")) << run.output;

    AudioFileContents written;
    ASSERT_TRUE (readAudioFile (wav, written).wasOk());
    EXPECT_EQ (written.sampleRate, 48000.0);
    ASSERT_EQ (written.audio.getNumChannels(), 2);

    // Two bars of 4/4 at 150 BPM; intensity 0 leaves the loop as the host made it.
    constexpr int twoBars = 2 * 4 * 48000 * 60 / 150;
    // 2 * 4 * 48000 * 60 / 150 = 153600 frames, or 76800 per bar.
    ASSERT_EQ (written.audio.getNumSamples(), twoBars);
    const auto loop = makeHardKickLoop (48000.0, 2, 150.0, twoBars);
    // One step of 24-bit PCM, the most that rounding may move a sample.
    const auto quantisation = 1.0f / (float) (1 << 23);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < twoBars; ++i)
            ASSERT_NEAR (written.audio.getSample (channel, i), loop.getSample (channel, i), quantisation) << channel << ", " << i;
}

TEST (CommandLineRender, ExitCodesTellUsageFromRuntimeErrors)
{
    const auto wav = juce::File (KORVATH_TEST_OUTPUT_DIR).getChildFile ("unused-render.wav").getFullPathName();
    struct Row
    {
        juce::StringArray arguments;
        int exitCode;
    };
    // Code 2 is for command lines that are malformed or contradictory, code 1 for well-formed ones
    // whose values or files are refused. 4294967297 is 2^32 + 1, which would turn into a valid 1
    // if cut to 32 bits.
    const Row rows[] {
        { { "--help" }, 0 },
        { { "--bogus" }, 2 },
        { { "--out", wav, "--channels", "3" }, 2 },
        { { "--out", wav, "--sig", "7" }, 2 },
        { { "--out", wav, "--bars", "1", "--seconds", "1" }, 2 },
        { { "--out", wav, "--bpm", "150-9" }, 2 },
        { {}, 2 },
        { { "--out", wav, "--program", "No Such Program" }, 1 },
        { { "--out", wav, "--program", "4294967297" }, 1 },
        { { "--out", wav, "--param", "output=99" }, 1 },
        { { "--out", wav, "--param", "output=nan" }, 1 },
        { { "--out", wav, "--param", "bypass=4294967297" }, 1 },
        { { "--out", wav, "--seconds", "2000", "--rate", "768000" }, 1 },
        { { "--plugin", "/nonexistent/None.vst3", "--out", wav }, 1 },
    };
    for (const auto& row : rows)
    {
        const auto run = runHost (row.arguments);
        EXPECT_EQ (run.exitCode, row.exitCode) << row.arguments.joinIntoString (" ") << "\n" << run.output;
    }
}

TEST (CommandLineRender, PcmSummaryCountsClippedSamplesAndMeasuresTheFile)
{
    const auto wav = juce::File (KORVATH_TEST_OUTPUT_DIR).getChildFile ("hot-render.wav");
    const juce::StringArray hot { "--out", wav.getFullPathName(), "--bars", "1", "--param", "limiter=0",
                                  "--param", "output=24", "--intensity", "100" };

    const auto pcm = runHost (hot);
    ASSERT_EQ (pcm.exitCode, 0) << pcm.output;
    EXPECT_TRUE (pcm.output.contains ("warning: ")) << pcm.output;
    // Gives 0 when the summary has no clipped count, so the next check fails then too.
    const auto clipped = pcm.output.fromFirstOccurrenceOf (", clipped ", false, false).getIntValue();
    EXPECT_GT (clipped, 1000) << pcm.output;

    AudioFileContents written;
    ASSERT_TRUE (readAudioFile (wav, written).wasOk());
    const auto stored = measureAudio (written.audio);
    EXPECT_LE (stored.peak, 1.0f);
    EXPECT_TRUE (pcm.output.contains (describe (stored))) << pcm.output << "\nfile: " << describe (stored);

    // Renders to the same path, so the PCM file has to be measured before this run replaces it.
    juce::StringArray asFloat (hot);
    asFloat.add ("--float");
    const auto floating = runHost (asFloat);
    ASSERT_EQ (floating.exitCode, 0) << floating.output;
    EXPECT_FALSE (floating.output.contains (", clipped")) << floating.output;
    ASSERT_TRUE (readAudioFile (wav, written).wasOk());
    // Float samples may exceed full scale, so counting them in the file must give the number the
    // PCM run reported.
    EXPECT_EQ (measureAudio (written.audio).clipped, clipped) << "the float file keeps what PCM clipped";
}
