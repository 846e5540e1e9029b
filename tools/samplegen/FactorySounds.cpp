/*
 * Synthesises the factory drum and synth sounds from oscillators, seeded noise and filters, one
 * sample at a time. Each renderer takes a frame count and returns a raw stereo sound whose level
 * and ends are not yet final. The finished wrapper passes that sound through finish, which fades
 * the ends, removes the mean and scales the peak to peakLevel. The table at the end pairs a file
 * name and length with each wrapped renderer, so callers get sounds that are already levelled.
 * Renderers can therefore balance their layers freely, as only the proportions within a sound
 * survive.
 */
#include "FactorySounds.h"

#include <algorithm>

namespace samplegen
{
namespace
{
using Shape = Biquad::Shape;

constexpr double peakLevel = 0.8709635899560806; // -1.2 dBFS

void setBoth (Stereo& out, int i, double value) { out.left[(size_t) i] = out.right[(size_t) i] = value; }

// A kick: a sine swept down to its body pitch, a noise click for the attack,
// driven into a tanh and low-passed.
struct KickShape
{
    // The kicks below fill these fields by position, and all but the seed are doubles, so swapping
    // two fields here would compile and quietly change the sounds.
    double bodyHz;
    double startHz;
    double sweepTau;
    double hold;
    double decayTau;
    double drive;
    double asymmetry;
    double click;
    double lowPassHz;
    uint64_t seed;
};

// Pitch and level fall separately: the pitch drops from startHz towards bodyHz with time constant
// sweepTau, while hold and decayTau shape the envelope. Both channels get the same signal.
Stereo renderKick (const KickShape& k, int frames)
{
    Stereo out (frames);
    SineOscillator body;
    Noise noise (k.seed);
    auto clickFilter = makeFilter (Shape::highPass, 2500.0, 0.7);
    auto tone = makeFilter (Shape::lowPass, k.lowPassHz, 0.8);
    for (int i = 0; i < frames; ++i)
    {
        const double t = seconds (i);
        // For hardPunch this is 380 Hz at the start and 52 + 328 / e, about 173 Hz, after 22 ms.
        const double hz = k.bodyHz + (k.startHz - k.bodyHz) * std::exp (-t / k.sweepTau);
        const double env = holdDecay (t, k.hold, k.decayTau);
        const double click = k.click * clickFilter.process (noise.next()) * std::exp (-t / 0.002);
        // The asymmetry shifts the working point of the tanh for uneven clipping. Subtracting the
        // tanh of the shift alone makes zero input give zero output, so the moving shift adds no
        // thump of its own. The click bypasses env and has its own 2 ms decay.
        const double driven = std::tanh (k.drive * (env * body.next (hz) + click) + k.asymmetry * env) - std::tanh (k.asymmetry * env);
        // Strong drive flattens the envelope inside the tanh, so its square root is applied again
        // afterwards. With drive 9 and no asymmetry, a full-scale sine at env 0.1 still peaks at
        // tanh (0.9), about 0.72, and this brings it to about 0.23.
        setBoth (out, i, tone.process (driven) * std::sqrt (env));
    }
    return out;
}

Stereo hardPunch (int frames) { return renderKick ({ 52.0, 380.0, 0.022, 0.06, 0.09, 4.0, 0.3, 0.8, 4000.0, 11 }, frames); }
Stereo gabberBody (int frames) { return renderKick ({ noteHz (33), 240.0, 0.008, 0.26, 0.07, 9.0, 0.4, 0.5, 2600.0, 12 }, frames); }
Stereo hardcoreTail (int frames) { return renderKick ({ noteHz (29), 260.0, 0.008, 0.34, 0.12, 5.0, 0.25, 0.6, 1200.0, 13 }, frames); }
Stereo subKickC (int frames) { return renderKick ({ noteHz (36), 200.0, 0.008, 0.2, 0.12, 1.6, 0.0, 0.35, 1500.0, 14 }, frames); }

// Noise partly shared between the channels, partly their own, for width.
struct WideNoise
{
    // Uses three consecutive seeds, so that the shared stream and the two side streams differ.
    explicit WideNoise (uint64_t seed) : shared (seed), left (seed + 1), right (seed + 2) {}
    // Width 0 gives both channels the same noise and width 1 gives them nothing in common. The
    // weights add up in amplitude, not power, so for independent streams of equal level a middle
    // width is quieter: at 0.5 the level is about 0.71 of one stream. Each call advances all three
    // generators.
    std::pair<double, double> next (double width)
    {
        const double s = shared.next();
        return { (1.0 - width) * s + width * left.next(), (1.0 - width) * s + width * right.next() };
    }
    Noise shared, left, right;
};

// Three layers with decays of 55 ms for the body, 70 ms for the ring and 110 ms for the noise, so
// the noise is what remains at the end. Only the noise differs between the channels.
Stereo steelSnare (int frames)
{
    Stereo out (frames);
    SineOscillator low, high, ringA, ringB;
    WideNoise noise (21);
    // A filter carries state from sample to sample, so each channel needs its own copy, taken
    // before any sample has passed through.
    auto bandL = makeFilter (Shape::bandPass, 4200.0, 0.6), bandR = bandL;
    auto highL = makeFilter (Shape::highPass, 1200.0, 0.7), highR = highL;
    for (int i = 0; i < frames; ++i)
    {
        const double t = seconds (i);
        // Both body tones start 1.35 times too high and settle together, the lower from about 250
        // Hz to 185 Hz.
        const double drop = 1.0 + 0.35 * std::exp (-t / 0.012);
        const double body = (0.8 * low.next (185.0 * drop) + 0.45 * high.next (330.0 * drop)) * std::exp (-t / 0.055);
        const double ring = (0.12 * ringA.next (1870.0) + 0.08 * ringB.next (3140.0)) * std::exp (-t / 0.07);
        const auto [nl, nr] = noise.next (0.25);
        const double noiseEnv = 0.9 * std::exp (-t / 0.11);
        out.left[(size_t) i] = std::tanh (1.8 * (body + ring + noiseEnv * highL.process (bandL.process (nl)) * 2.0));
        out.right[(size_t) i] = std::tanh (1.8 * (body + ring + noiseEnv * highR.process (bandR.process (nr)) * 2.0));
    }
    return out;
}

// One noise stream is gated by four quick bursts, the last with a long tail, which gives the sound
// of several hands.
Stereo hardClap (int frames)
{
    Stereo out (frames);
    WideNoise noise (31);
    auto bandL = makeFilter (Shape::bandPass, 1300.0, 1.1), bandR = bandL;
    constexpr double bursts[] = { 0.0, 0.009, 0.019, 0.031 };
    for (int i = 0; i < frames; ++i)
    {
        const double t = seconds (i);
        double env = 0.0;
        // The loudest burst wins instead of the sum, so each new one restarts at exactly 1: at 9
        // ms the first has fallen to about 0.11. The exact comparison with bursts[3] works because
        // start is a copy of an array element.
        for (const double start : bursts)
            if (t >= start)
                env = std::max (env, std::exp (-(t - start) / (start == bursts[3] ? 0.085 : 0.004)));
        const auto [nl, nr] = noise.next (0.35);
        out.left[(size_t) i] = std::tanh (3.0 * env * bandL.process (nl));
        out.right[(size_t) i] = std::tanh (3.0 * env * bandR.process (nr));
    }
    return out;
}

// Six detuned square waves through a high band: a metallic hat.
Stereo renderHat (int frames, double decayTau, uint64_t seed)
{
    constexpr double partials[] = { 205.3, 304.4, 369.6, 522.7, 540.0, 800.0 };
    Stereo out (frames);
    WideNoise noise (seed);
    auto bandL = makeFilter (Shape::bandPass, 10000.0, 0.9), bandR = bandL;
    auto highL = makeFilter (Shape::highPass, 7000.0, 0.7), highR = highL;
    for (int i = 0; i < frames; ++i)
    {
        const double t = seconds (i);
        double metal = 0.0;
        // The squares lie at 351 to 1368 Hz, far below the 10 kHz band, so mostly their upper
        // harmonics are heard. The 6.0 further down is the number of partials and must change with
        // the list.
        for (const double hz : partials)
            metal += square (twoPi * hz * 1.71 * t);
        const auto [nl, nr] = noise.next (0.5);
        const double env = std::exp (-t / decayTau);
        out.left[(size_t) i] = env * highL.process (bandL.process (metal / 6.0 + 0.5 * nl));
        out.right[(size_t) i] = env * highR.process (bandR.process (metal / 6.0 + 0.5 * nr));
    }
    return out;
}

Stereo closedHat (int frames) { return renderHat (frames, 0.022, 41); }
Stereo openHat (int frames) { return renderHat (frames, 0.16, 42); }

Stereo raveRide (int frames)
{
    constexpr double bells[] = { 523.0, 1187.0, 1753.0, 2611.0, 3477.0 };
    Stereo out (frames);
    WideNoise noise (51);
    auto highL = makeFilter (Shape::highPass, 2800.0, 0.7), highR = highL;
    for (int i = 0; i < frames; ++i)
    {
        const double t = seconds (i);
        double bell = 0.0;
        // The index doubles as a phase offset in radians, which keeps the partials from starting
        // in step, and shortens the decay from 0.5 s for the lowest to 0.22 s for the highest. The
        // sum is not zero at the first sample; the fade-in in finish takes care of that.
        for (size_t b = 0; b < std::size (bells); ++b)
            bell += std::sin (twoPi * bells[b] * t + (double) b) * std::exp (-t / (0.5 - 0.07 * (double) b));
        double metal = 0.0;
        for (const double hz : { 305.0, 437.0, 611.0, 873.0 })
            metal += square (twoPi * hz * 2.3 * t);
        const auto [nl, nr] = noise.next (0.6);
        // The wash is the long noisy body, and the ping a 15 ms burst of noise alone that marks
        // the stroke.
        const double wash = std::exp (-t / 0.3) * 0.4;
        const double ping = std::exp (-t / 0.015);
        out.left[(size_t) i] = highL.process (0.3 * bell + wash * (0.3 * metal + nl) + 0.5 * ping * nl);
        out.right[(size_t) i] = highR.process (0.3 * bell + wash * (0.3 * metal + nr) + 0.5 * ping * nr);
    }
    return out;
}

// A frequency-modulated, ring-modulated clang with a grinding tail.
Stereo industrialMetal (int frames)
{
    Stereo out (frames);
    Noise noise (61);
    auto grit = makeFilter (Shape::bandPass, 2300.0, 1.5);
    for (int i = 0; i < frames; ++i)
    {
        const double t = seconds (i);
        const double env = std::exp (-t / 0.32);
        // The modulation index falls from 9 towards 2, so the clang starts bright and dense and
        // then thins out.
        const double index = 2.0 + 7.0 * std::exp (-t / 0.09);
        // Computed once per sample outside voice: calling it per channel would advance the noise
        // and the filter twice and give the sides different hits.
        const double clank = grit.process (noise.next()) * std::exp (-t / 0.03);
        const auto voice = [&] (double carrierHz)
        {
            const double fm = std::sin (twoPi * carrierHz * t + index * std::sin (twoPi * carrierHz * 1.41 * t));
            return std::tanh (2.5 * (env * fm * std::sin (twoPi * 1130.0 * t) + 0.4 * env * fm + 1.5 * clank));
        };
        // The carriers lie 1.3 Hz apart, so the channels start alike and drift in phase, which
        // widens the tail.
        out.left[(size_t) i] = voice (180.0);
        out.right[(size_t) i] = voice (181.3);
    }
    return out;
}

Stereo lowTomC (int frames)
{
    Stereo out (frames);
    SineOscillator body;
    Noise noise (71);
    auto stick = makeFilter (Shape::bandPass, 3000.0, 0.8);
    const double hz = noteHz (48);
    for (int i = 0; i < frames; ++i)
    {
        const double t = seconds (i);
        // Starts at 1.6 times the note and is down to about 1.22 times after 10 ms, leaving the
        // body in tune.
        const double pitch = hz * (1.0 + 0.6 * std::exp (-t / 0.010));
        const double hit = 0.3 * stick.process (noise.next()) * std::exp (-t / 0.004);
        setBoth (out, i, std::tanh (1.4 * (body.next (pitch) * holdDecay (t, 0.05, 0.15) + hit)));
    }
    return out;
}

// Noise through a band that rises over the whole file, swelling towards the end.
Stereo noiseFill (int frames)
{
    Stereo out (frames);
    WideNoise noise (81);
    Biquad bandL, bandR;
    const double length = seconds (frames);
    for (int i = 0; i < frames; ++i)
    {
        const double x = seconds (i) / length;
        // Rises by equal ratios: 250 Hz at the start, 1500 Hz halfway and close to 9000 Hz at the
        // end. The right band runs 6 percent higher for width.
        const double hz = 250.0 * std::pow (36.0, x);
        bandL.set (Shape::bandPass, hz, 2.0);
        bandR.set (Shape::bandPass, hz * 1.06, 2.0);
        const auto [nl, nr] = noise.next (0.7);
        // Grows from 0.15 to nearly 1, with 0.36 at the halfway point. The fade in finish covers
        // the last 5299 of the table's 44160 frames, so the swell turns down where that begins.
        const double swell = 0.15 + 0.85 * x * x;
        out.left[(size_t) i] = std::tanh (2.0 * swell * bandL.process (nl));
        out.right[(size_t) i] = std::tanh (2.0 * swell * bandR.process (nr));
    }
    return out;
}

// A screamed "ah" closing towards "oh": a saw at the root, roughened by
// low-passed noise (the rasp), with breath in it, through five vowel
// formants and driven hard into an asymmetric clipper, over a little body
// at the root. The first formant closes onto the fourth harmonic, so the
// strongest partial stays a C.
Stereo voxRoarC (int frames)
{
    struct Formant
    {
        double fromHz, toHz, gain;
    };
    // The filter arrays below hold five entries per channel and their size drives the loop over
    // this table, so the two counts must stay equal.
    constexpr Formant formants[] = {
        { 640.0, 523.0, 1.0 }, { 1150.0, 900.0, 0.8 }, { 2500.0, 2400.0, 0.8 }, { 3300.0, 3100.0, 0.9 }, { 4300.0, 4100.0, 0.7 },
    };
    constexpr double drive[] = { 8.0, 7.0 };
    constexpr double bias = 0.35;
    Stereo out (frames);
    Noise rasp (91), breath (92);
    const double hz = noteHz (48);
    const double length = seconds (frames);
    std::array<std::array<Biquad, 5>, 2> filters;
    std::array<Biquad, 2> roughness { makeFilter (Shape::lowPass, 70.0, 0.7), makeFilter (Shape::lowPass, 90.0, 0.7) };
    SineOscillator root;
    for (int i = 0; i < frames; ++i)
    {
        const double t = seconds (i);
        const double x = t / length;
        const double saw = sawSample (hz, t, 12000.0);
        const double body = root.next (hz);
        const double env = std::min (1.0, t / 0.03) * holdDecay (t, 1.0, 0.12);
        // The saw and the body are shared, while drive and roughness filter differ per side. Both
        // sides draw in turn from the same rasp and breath generators, so changing the order of
        // the draws changes the sound.
        for (size_t c = 0; c < 2; ++c)
        {
            const double rough = 1.0 + 2.5 * roughness[c].process (rasp.next());
            const double source = saw * rough + 0.35 * breath.next();
            double vowel = 0.0;
            for (size_t f = 0; f < filters[c].size(); ++f)
            {
                filters[c][f].set (Shape::bandPass, formants[f].fromHz + (formants[f].toHz - formants[f].fromHz) * x, 5.0);
                vowel += formants[f].gain * filters[c][f].process (source);
            }
            // With bias 0.35 the result lies between about -1.34 and 0.66, which is the asymmetry,
            // and a silent vowel still gives zero.
            const double voice = std::tanh (drive[c] * vowel + bias) - std::tanh (bias);
            (c == 0 ? out.left : out.right)[(size_t) i] = env * (0.7 * voice + 0.3 * body);
        }
    }
    return out;
}

// A minor chord of three detuned saws per note, through a low-pass that
// closes with a short envelope, on a saw an octave below.
Stereo raveStabC (int frames)
{
    constexpr int chord[] = { 60, 63, 67, 72 };
    constexpr double detune[] = { 0.993, 1.0, 1.007 };
    Stereo out (frames);
    auto filterL = makeFilter (Shape::lowPass, 8000.0, 1.4), filterR = filterL;
    const double rootHz = noteHz (48);
    for (int i = 0; i < frames; ++i)
    {
        const double t = seconds (i);
        double left = 0.0, right = 0.0;
        for (const int note : chord)
        {
            const double hz = noteHz (note);
            // The outer saws are weighted in mirror image: the flat one is stronger on the left,
            // the sharp one on the right. Each side sums to the same weight of 2.6 per note, so
            // the chord is wide but balanced.
            left += sawSample (hz * detune[0], t) + sawSample (hz * detune[1], t) + 0.6 * sawSample (hz * detune[2], t);
            right += 0.6 * sawSample (hz * detune[0], t) + sawSample (hz * detune[1], t) + sawSample (hz * detune[2], t);
        }
        const double sub = 2.0 * sawSample (rootHz, t);
        // Falls from 7900 Hz to about 3475 Hz after 70 ms and on towards 900 Hz. It replaces the
        // 8000 Hz given at construction before the first sample is filtered.
        const double cutoff = 900.0 + 7000.0 * std::exp (-t / 0.07);
        filterL.set (Shape::lowPass, cutoff, 1.4);
        filterR.set (Shape::lowPass, cutoff, 1.4);
        const double env = std::min (1.0, t / 0.002) * holdDecay (t, 0.05, 0.08);
        out.left[(size_t) i] = env * std::tanh (0.25 * filterL.process (left + sub));
        out.right[(size_t) i] = env * std::tanh (0.25 * filterR.process (right + sub));
    }
    return out;
}

// Taking the renderer as a template argument gives each sound a plain function of its own for the
// table, with finish built in. An entry without this wrapper would skip the fades and the
// levelling.
template <Stereo (*render) (int)>
Stereo finished (int frames)
{
    auto sound = render (frames);
    finish (sound);
    return sound;
}
} // namespace

// Works in place, and the order matters: the window comes first, the mean is measured on the
// windowed signal, and the peak is taken last because removing the mean moves the samples.
void finish (Stereo& sound)
{
    const int frames = sound.frames();
    const int fadeIn = 12;                                           // 0.25 ms keeps the attack
    // The share of the length takes over above 8000 frames, so in the table only the closed hat,
    // with 7680, uses the minimum.
    const int fadeOut = std::max (960, (int) (0.12 * frames));       // at least 20 ms
    std::vector<double> window ((size_t) frames);
    for (int i = 0; i < frames; ++i)
    {
        const double in = std::min (1.0, i / (double) fadeIn);
        const double out = std::min (1.0, (frames - 1 - i) / (double) fadeOut);
        // Zero at the first and last frame. The cube makes the fade-out drop quickly at first and
        // land softly: halfway through, the gain is 0.125.
        window[(size_t) i] = in * out * out * out;
    }

    // Subtracting dc times the window takes dc * windowSum, which is exactly sum, off a channel's
    // total and so leaves its mean at zero.
    double windowSum = 0.0;
    for (const double w : window)
        windowSum += w;

    // One peak over both channels gives one gain, which keeps the balance between left and right.
    double peak = 0.0;
    for (auto* channel : { &sound.left, &sound.right })
    {
        double sum = 0.0;
        for (int i = 0; i < frames; ++i)
            sum += (*channel)[(size_t) i] *= window[(size_t) i];
        // Remove the mean in the window's shape, so the ends stay at zero.
        const double dc = sum / windowSum;
        for (int i = 0; i < frames; ++i)
        {
            auto& s = (*channel)[(size_t) i];
            s -= dc * window[(size_t) i];
            peak = std::max (peak, std::abs (s));
        }
    }
    for (auto* channel : { &sound.left, &sound.right })
        for (auto& s : *channel)
            s *= peakLevel / peak;
}

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. The lengths are in frames, and a renderer such as noiseFill stretches its course to fit
// them.
const std::array<FactorySound, 14>& factorySounds()
{
    static const std::array<FactorySound, 14> sounds { {
        { "kv_hard_punch.wav", 22080, finished<hardPunch> },
        { "kv_gabber_body.wav", 33600, finished<gabberBody> },
        { "kv_hardcore_tail.wav", 45600, finished<hardcoreTail> },
        { "kv_sub_kick_c.wav", 34560, finished<subKickC> },
        { "kv_steel_snare.wav", 23040, finished<steelSnare> },
        { "kv_hard_clap.wav", 18720, finished<hardClap> },
        { "kv_closed_hat.wav", 7680, finished<closedHat> },
        { "kv_open_hat.wav", 32640, finished<openHat> },
        { "kv_rave_ride.wav", 51840, finished<raveRide> },
        { "kv_industrial_metal.wav", 68160, finished<industrialMetal> },
        { "kv_low_tom_c.wav", 36480, finished<lowTomC> },
        { "kv_noise_fill.wav", 44160, finished<noiseFill> },
        { "kv_vox_roar_c.wav", 71040, finished<voxRoarC> },
        { "kv_rave_stab_c.wav", 26880, finished<raveStabC> },
    } };
    return sounds;
}
} // namespace samplegen
