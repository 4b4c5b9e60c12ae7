// What made a frame slow, told by the parts that did the work: a picture decoded, textures
// uploaded, the world drawn whole, a base built. The frame loop gathers them for the frame
// timeline (--frame-log) and clears them after each frame; with no timeline asked for, a note
// costs one test of a flag.
//
//   FrameNotes::Note("pictures decoded", ms);   // counted and timed: "pictures decoded x12 (8.3 ms)"
//   FrameNotes::Note("world drawn whole");       // counted only
#pragma once

#include <string>

namespace FrameNotes {
// Notes are kept only while this is on (the frame loop turns it on for a timeline).
void Enable(bool on);
bool Enabled();
// One more `what` this frame, which took `ms` of it (0 when not timed). `what` is a string
// literal: it is kept by pointer, and notes with the same text are counted together.
void Note(const char* what, double ms = 0);
// This frame's notes in the order first given, as "what xN (T ms), what ..."; empty without
// any. Clears them for the next frame.
std::string Take();
}  // namespace FrameNotes
