#pragma once

#include <QString>

// FFmpeg's libraries, with the hundred codec and protocol libraries they
// pull in, take tens of milliseconds to map and relocate. The viewer does
// not link them: this module defines the FFmpeg functions the media code
// calls, and each one opens the libraries on its first use and forwards to
// the real function. The login dialog so shows without waiting for them,
// and preload() lets them load in the background while the user signs in.
namespace FfmpegLibraries {

// Opens libavformat, libavcodec and libavutil (by their sonames of the
// headers we were built with) once; later calls return the first result.
// Thread-safe. On failure, the reason is in *error.
bool load(QString *error = nullptr);

// Runs load() on a pool thread and returns at once.
void preload();

} // namespace FfmpegLibraries
