#pragma once

#include "StreamReplay.h"

#include <string>
#include <vector>

// The simulated camera's stream (orvane-streamcam in helper mode serving
// Matroska: H.264 from libx264 with sensor grain, AMR-NB sound) recorded
// once and paced by its own time stamps, for benchmarks that replay the
// very same bytes to every program they measure (StreamReplay). A shared
// machine may keep the encoder from real time while it records; the
// pacing gives a camera that keeps its frame rate all the same.
namespace RecordedStream {

struct Spec
{
    int width = 1920;
    int height = 1080;
    int fps = 25;
};

// At least `seconds` of the stream of `spec`, as chunks due at their time
// stamps. The recording is kept in the build folder (bench-data) and used
// again by later runs; a recording with pictures missing is taken again,
// up to three times. `bin` is the folder of orvane-streamcam. False, with
// the reason on standard error, when no good recording could be made.
bool load(const std::string &bin, const Spec &spec, double seconds, std::vector<StreamReplay::Chunk> *chunks);

} // namespace RecordedStream
