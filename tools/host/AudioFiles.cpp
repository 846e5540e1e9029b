/*
 * Moves whole audio files between disk and memory with JUCE's format classes. Reading picks a
 * decoder for the file, checks the size and only then allocates the buffer. Writing replaces the
 * target with a fresh WAV stream and hands that stream to the writer. Failures come back as a
 * juce::Result naming the file.
 */
#include "AudioFiles.h"

juce::Result readAudioFile (const juce::File& file, AudioFileContents& contents)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return juce::Result::fail ("cannot read audio from " + file.getFullPathName());
    // The product is taken in 64 bits before anything is narrowed. Passing this check keeps the
    // length of a file with at least one channel within 2^30, so the cast to int below cannot
    // overflow.
    if (reader->lengthInSamples * (juce::int64) reader->numChannels > maxAudioSamples)
        return juce::Result::fail (file.getFullPathName() + " holds more than " + juce::String (maxAudioSamples) + " samples");

    const auto length = (int) reader->lengthInSamples;
    contents.audio.setSize ((int) reader->numChannels, length);
    reader->read (&contents.audio, 0, length, 0, true, true);
    contents.sampleRate = reader->sampleRate;
    return juce::Result::ok();
}

juce::Result writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, WavEncoding encoding)
{
    // JUCE opens an output stream at the end of an existing file, so without this the new WAV
    // would be appended to the old data.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return juce::Result::fail ("cannot write " + file.getFullPathName());

    const auto bits = encoding == WavEncoding::float32 ? 32 : 24;
    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
    // A failed createWriterFor leaves the stream with the caller, so the unique_ptr still frees it
    // on this return.
    if (writer == nullptr)
        return juce::Result::fail ("cannot encode " + file.getFullPathName() + " as WAV");
    stream.release(); // the writer owns it now

    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        return juce::Result::fail ("writing " + file.getFullPathName() + " failed");
    return juce::Result::ok();
}
