// The worker pool that decodes pictures ahead: a job per file, taken by the frame thread.
#include "host/picture_pool.h"

#ifndef __EMSCRIPTEN__
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

#include "host/assets.h"
#include "host/storage.h"

namespace {
enum class JobState { WAITING, DECODING, DONE, TAKEN };

struct Job {
    std::string file;
    JobState state = JobState::WAITING;
    ReadyPicture result;
};

// Everything the workers share with the frame thread, under `mutex`.
struct Pool {
    std::mutex mutex;
    std::condition_variable finished;  // a job turned DONE
    std::vector<Job> jobs;
    std::unordered_map<std::string, size_t> byFile;
    size_t next = 0;  // jobs before it are no longer WAITING, or were claimed out of turn
    bool stopping = false;
    std::vector<std::thread> workers;

    ~Pool() { StopWorkers(); }

    void StopWorkers() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        for (std::thread& t : workers) t.join();
        workers.clear();
        std::lock_guard lock(mutex);
        jobs.clear();
        byFile.clear();
        next = 0;
        stopping = false;
    }

    void Work() {
        // Below the frame thread and the renderer's threads: on a machine with few cores the
        // pictures are decoded in the time the frames leave, not taken from them.
#ifndef __EMSCRIPTEN__
        constexpr int kWorkerNice = 10;
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNice);
#endif
        for (;;) {
            size_t index = 0;
            std::string file;
            {
                std::lock_guard lock(mutex);
                while (next < jobs.size() && jobs[next].state != JobState::WAITING) ++next;
                if (stopping || next >= jobs.size()) return;
                index = next++;
                jobs[index].state = JobState::DECODING;
                file = jobs[index].file;
            }
            ReadyPicture ready = DecodePictureFile(file);
            {
                std::lock_guard lock(mutex);
                jobs[index].result = std::move(ready);
                jobs[index].state = JobState::DONE;
            }
            finished.notify_all();
        }
    }
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

// Asked first, so that the pictures the first frames show are done first.
int Rank(const std::string& name) {
    if (name.starts_with("UI/")) return 0;
    if (name.starts_with("Sprites/")) return 1;
    return 2;
}
}  // namespace

ReadyPicture DecodePictureFile(const std::string& path) {
    ReadyPicture ready;
    std::string failure;
    const std::optional<std::string> bytes = Storage::ReadAllText(path, &failure, kMaxPictureFileBytes);
    if (!bytes) {
        ready.error = failure.empty() ? "cannot open the file" : failure;
        return ready;
    }
    ready.picture = DecodePng(*bytes, &ready.error);
    if (ready.picture)
        ready.mask = PrepareForFiltering(ready.picture->width, ready.picture->height, ready.picture->pixels);
    return ready;
}

std::vector<std::string> PicturePool::AssetPictures() {
    namespace fs = std::filesystem;
    std::map<std::pair<int, std::string>, std::string> found;  // (rank, name) -> file
    std::set<std::string> names;
    for (const std::string& folder : Assets::SearchPath()) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file(ec) || it->path().extension() != ".png") continue;
            std::string name = fs::path(it->path()).lexically_relative(folder).replace_extension().generic_string();
            // The first folder holding a name is the one LoadTexture reads it from.
            if (!names.insert(name).second) continue;
            const int rank = Rank(name);
            found[{rank, name}] = folder + "/" + name + ".png";
        }
    }
    std::vector<std::string> files;
    files.reserve(found.size());
    for (auto& [key, file] : found) files.push_back(std::move(file));
    return files;
}

void PicturePool::Start(std::vector<std::string> files, int threads) {
    Pool& pool = ThePool();
    pool.StopWorkers();
    {
        std::lock_guard lock(pool.mutex);
        for (std::string& file : files) {
            if (pool.byFile.count(file)) continue;
            pool.byFile.emplace(file, pool.jobs.size());
            pool.jobs.push_back({std::move(file), JobState::WAITING, {}});
        }
    }
    for (int i = 0; i < threads; ++i) pool.workers.emplace_back([&pool] { pool.Work(); });
}

std::optional<ReadyPicture> PicturePool::Take(const std::string& file, bool* waited) {
    Pool& pool = ThePool();
    if (waited) *waited = true;
    std::unique_lock lock(pool.mutex);
    const auto found = pool.byFile.find(file);
    if (found == pool.byFile.end()) return std::nullopt;
    Job& job = pool.jobs[found->second];
    switch (job.state) {
        case JobState::TAKEN:
            return std::nullopt;
        case JobState::WAITING:  // nobody has begun it: quicker done here than waited for
            job.state = JobState::TAKEN;
            lock.unlock();
            return DecodePictureFile(file);
        case JobState::DONE:
            if (waited) *waited = false;
            job.state = JobState::TAKEN;
            return std::move(job.result);
        case JobState::DECODING:
            pool.finished.wait(lock, [&] { return job.state == JobState::DONE; });
            job.state = JobState::TAKEN;
            return std::move(job.result);
    }
    return std::nullopt;
}

void PicturePool::Stop() { ThePool().StopWorkers(); }

int PicturePool::DefaultThreads() {
#ifdef __EMSCRIPTEN__
    return 0;  // a browser build without threads: Take decodes each picture when asked
#else
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0
                          ? CPU_COUNT(&cpus)
                          : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::clamp(cores - 1, 1, 3);
#endif
}
