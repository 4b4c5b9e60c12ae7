// Pictures decoded ahead on a few worker threads, so that the frame which first shows one
// finds it ready instead of decoding it then.
//
//   PicturePool::Start(PicturePool::AssetPictures(), 2);   // at start-up, before the window opens
//   std::optional<ReadyPicture> p = PicturePool::Take(path); // later, on the frame thread
//
// The only state shared with the workers is the job list behind one mutex: a worker turns a
// file into pixels and ink, the frame thread takes finished results. It knows nothing of
// textures, the GPU or the log.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/render.h"

// A file read and decoded, with its ink worked out; `picture` empty with the reason in `error`
// when the file cannot be read or decoded.
struct ReadyPicture {
    std::optional<DecodedPicture> picture;
    PictureMask mask;
    std::string error;
};

// Reads and decodes one picture file: what a worker does for each job.
ReadyPicture DecodePictureFile(const std::string& path);

namespace PicturePool {
// Every picture file in the asset folders, the one LoadTexture would find for each name,
// the interface first (it shows before the base does), then the world's sprites, then the rest.
std::vector<std::string> AssetPictures();
// Starts `threads` workers on `files`, in that order (a pool already running is stopped first).
void Start(std::vector<std::string> files, int threads);
// The picture of `file`: taken from the worker that finished it, waited for while one decodes
// it, or decoded on this thread when no worker has begun it yet. Empty when the file is not in
// the pool (or was taken already): the caller decodes it itself. `waited` (if given) tells
// whether this thread paid for it: decoded it, or waited for the worker on it.
std::optional<ReadyPicture> Take(const std::string& file, bool* waited = nullptr);
// Stops the workers (after the picture each is on) and drops what nobody took.
void Stop();
// The worker threads a pool should use here: one fewer than the cores this process may run
// on, one at least and three at most (none in a browser build without threads).
int DefaultThreads();
}  // namespace PicturePool
