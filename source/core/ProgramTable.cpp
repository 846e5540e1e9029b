#include "core/PluginProcessor.h"

namespace
{
struct ProgramRow
{
    const char* id;
    const char* name;
};

constexpr ProgramRow filterTransitionPrograms[] = {
    { "fx.razor_lift", "Razor Lift" },
    { "fx.submerge_bloom", "Submerge Bloom" },
    { "fx.radio_tunnel", "Radio Tunnel" },
    { "fx.notch_orbit", "Notch Orbit" },
    { "fx.tape_ascension", "Tape Ascension" },
    { "fx.ping_pong_fuse", "Ping Pong Fuse" },
    { "fx.plate_bloom", "Plate Bloom" },
    { "fx.cathedral_vacuum", "Cathedral Vacuum" },
    { "fx.shimmer_crown", "Shimmer Crown" },
    { "fx.air_pressure", "Air Pressure" },
    { "fx.shepard_launch", "Shepard Launch" },
    { "fx.triple_impact", "Triple Impact" },
};
} // namespace

void GrimvaneProcessor::initPrograms()
{
    int count = 0;
    for (const auto& row : filterTransitionPrograms)
    {
        programs[(size_t) count] = { row.id, row.name, EngineKind::transitionFx, count };
        ++count;
    }
    programCount = count;
}
