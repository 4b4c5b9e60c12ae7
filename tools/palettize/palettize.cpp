// palettize - the game's pictures stored small, for the browser's download.
//
// Writes a copy of every PNG under IN_DIR to the same place under OUT_DIR as a palette PNG
// (up to 256 RGBA colours, quantize.h) where that looks as the picture did and is smaller;
// any other picture is kept as it was, recompressed when that makes it smaller (the pixels
// are the same). Prints a line for each picture and the totals.
//
// Usage: palettize IN_DIR OUT_DIR [--max-error N] [--mean-error X] [--quiet]
//        palettize --compare PICTURE.png OUT.png   (the picture, its palette copy, the difference)
//   --max-error N   the worst channel of any pixel may be N off, premultiplied (default 32)
//   --mean-error X  the mean over every channel may be X off (default 1.5)

#include <algorithm>
#include <cmath>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <png.h>

#include "quantize.h"

namespace {

namespace fs = std::filesystem;
using palettize::Quantized;
using palettize::Rgba;

// The pixels take four bytes each even when the file had no alpha, so a 2 by 1 picture holds 8
// bytes. The alpha flag only remembers whether the fourth byte means anything, which lets Convert
// drop it when recompressing.
struct Picture {
    int width = 0, height = 0;
    bool alpha = false;            // the file has an alpha channel (or transparency)
    std::vector<uint8_t> rgba;     // straight alpha, top row first
};

// An empty file gives an empty vector, not a missing one; DecodePng then reports it as no PNG.
std::optional<std::vector<uint8_t>> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// Uses libpng's two-step simplified reader: the first call reads the header, then the wanted
// format is set, and the second call converts the pixels to it. On failure the libpng message goes
// to error.
std::optional<Picture> DecodePng(const std::vector<uint8_t>& bytes, std::string& error) {
    // libpng needs the structure zeroed and its version set before the first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = image.message;
        return std::nullopt;
    }
    Picture p;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    // Has to be read before the next assignment replaces the file's own format with the requested
    // one.
    p.alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Asks for 8-bit RGBA whatever the file holds: grey, palette or 16-bit. PNG_IMAGE_SIZE below
    // depends on this format, so the buffer is sized after it.
    image.format = PNG_FORMAT_RGBA;
    p.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, top row first. No background colour is needed
    // because alpha is kept.
    if (!png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr)) {
        error = image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    return p;
}

// One PNG in memory at zlib's highest level. `palette` empty: RGB or RGBA rows of `pixels`;
// otherwise `pixels` are indices into it, packed to the fewest bits a pixel that hold them.
std::optional<std::vector<uint8_t>> EncodePng(int width, int height, int channels, const std::vector<uint8_t>& pixels,
                                              const std::vector<Rgba>& palette = {}) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        return std::nullopt;
    }
    std::vector<uint8_t> row;
    // libpng reports errors by jumping back here, so a failure in any later png_ call ends in this
    // branch, which frees both structures and returns nothing.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::nullopt;
    }
    // Appends each piece libpng produces to out, which it gets back through the io pointer. No
    // flush function is needed for memory.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + n);
        },
        nullptr);
    png_set_compression_level(png, 9);
    png_set_compression_mem_level(png, 9);
    int depth = 8;
    if (!palette.empty()) {
        // Picks the smallest depth PNG allows for the palette: 2 colours take 1 bit, 3 take 2
        // bits, 16 take 4 and 17 take 8.
        depth = palette.size() <= 2 ? 1 : palette.size() <= 4 ? 2 : palette.size() <= 16 ? 4 : 8;
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth,
                     PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        std::vector<png_color> colours;
        std::vector<png_byte> alphas;
        for (const Rgba& c : palette) {
            colours.push_back({c[0], c[1], c[2]});
            // The transparency chunk holds alphas for the first entries only, and later ones count
            // as opaque. This depends on the order Quantize gives the palette: alphas 0, 128, 255,
            // 255 store just two values. An opaque entry ahead of a translucent one would shift
            // the alphas onto wrong colours.
            if (c[3] != 255) alphas.push_back(c[3]);  // translucent entries come first
        }
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
        if (!alphas.empty()) png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
        // Indices say little to a byte-wise predictor; unfiltered rows deflate best.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    } else {
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    }
    png_write_info(png, info);
    const size_t w = static_cast<size_t>(width);
    for (int y = 0; y < height; ++y) {
        // For a palette picture the caller passes channels as 1, so src steps one index byte per
        // pixel.
        const uint8_t* src = pixels.data() + static_cast<size_t>(y) * w * static_cast<size_t>(channels);
        // Also the path for RGB and RGBA, since depth stays 8 without a palette.
        if (depth == 8) {
            row.assign(src, src + w * static_cast<size_t>(channels));
        } else {
            const int perByte = 8 / depth;
            // Rounds up to whole bytes: 5 pixels at 2 bits fit 4 to a byte, so (5 + 3) / 4 gives 2
            // bytes. The row is cleared each time because the loop below only ORs bits in.
            row.assign((w + static_cast<size_t>(perByte) - 1) / static_cast<size_t>(perByte), 0);
            // PNG puts the leftmost pixel in the highest bits. At depth 2 the pixels of a byte are
            // shifted by 6, 4, 2 and 0. Each index must fit in depth bits, or it would spill into
            // its neighbour.
            for (size_t x = 0; x < w; ++x)
                row[x / static_cast<size_t>(perByte)] |= static_cast<uint8_t>(
                    src[x] << (8 - depth * (1 + static_cast<int>(x % static_cast<size_t>(perByte)))));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Drops every fourth byte. Convert calls it only for pictures without alpha, where that byte
// carries nothing. The input length must be a multiple of 4.
std::vector<uint8_t> Rgb(const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> rgb;
    rgb.reserve(rgba.size() / 4 * 3);
    for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i),
                                                            rgba.begin() + static_cast<std::ptrdiff_t>(i + 3));
    return rgb;
}

// The order matters: main uses these values as positions in its counts array and prints them by
// number.
enum class Outcome { PALETTE, KEPT_FOR_ERROR, KEPT_FOR_SIZE, FAILED };

// Starts as FAILED, so Convert can return early from any step and still report a failure. The
// sizes and colour figures keep their defaults up to the step that was reached.
struct Result {
    std::string name;  // relative to IN_DIR
    Outcome outcome = Outcome::FAILED;
    size_t before = 0, after = 0;
    int colours = 0;
    palettize::Error error;
    std::string problem;
};

// A palette copy must keep within both limits: the maximum catches a few badly wrong pixels, the
// mean a slight shift over the whole picture.
struct Limits {
    int maxError = 32;
    double meanError = 1.5;
};

// Tries up to three forms of the picture and writes the smallest acceptable one. It works only on
// its arguments and locals, so main can run it on several threads, given a different output file
// for each call.
Result Convert(const fs::path& in, const fs::path& out, const std::string& name, const Limits& limits) {
    Result r;
    r.name = name;
    const std::optional<std::vector<uint8_t>> original = ReadFile(in);
    if (!original) {
        r.problem = "cannot read it";
        return r;
    }
    r.before = original->size();
    std::optional<Picture> picture = DecodePng(*original, r.problem);
    if (!picture) return r;
    const Quantized q = palettize::Quantize(picture->width, picture->height, picture->rgba);
    r.colours = static_cast<int>(q.palette.size());
    r.error = q.error;
    // The same pixels, only recompressed; and the palette copy when it looks right.
    std::vector<uint8_t> best = *original;
    r.outcome = Outcome::KEPT_FOR_SIZE;
    // Without alpha, three channels are enough to hold the same pixels. Encoding may fail, in
    // which case this candidate is just skipped.
    if (auto same = picture->alpha ? EncodePng(picture->width, picture->height, 4, picture->rgba)
                                   : EncodePng(picture->width, picture->height, 3, Rgb(picture->rgba));
        same && same->size() < best.size())
        best = std::move(*same);
    const bool looksRight = q.error.max <= limits.maxError && q.error.mean <= limits.meanError;
    // Compared with the best so far, not with the original. If the original has 1000 bytes, the
    // recompressed copy 900 and the palette copy 950, the 900 bytes win and the outcome stays
    // KEPT_FOR_SIZE. KEPT_FOR_ERROR therefore means that the palette would have saved bytes but
    // looked too different.
    if (auto reduced = EncodePng(picture->width, picture->height, 1, q.indices, q.palette);
        reduced && reduced->size() < best.size()) {
        if (looksRight) {
            best = std::move(*reduced);
            r.outcome = Outcome::PALETTE;
        } else {
            r.outcome = Outcome::KEPT_FOR_ERROR;
        }
    }
    std::error_code ec;
    // The error code isn't looked at, because a missing folder makes the open below fail and the
    // check after close reports it.
    fs::create_directories(out.parent_path(), ec);
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(best.data()), static_cast<std::streamsize>(best.size()));
    // Closing flushes the buffer, so a write error that shows up only then, such as a full disk,
    // is still seen by the test below.
    file.close();
    if (!file) {
        r.outcome = Outcome::FAILED;
        r.problem = "cannot write " + out.string();
        return r;
    }
    r.after = best.size();
    return r;
}

// The original, its palette copy and their difference (four times as strong) side by side,
// each over a grey checkerboard so that transparency shows: for looking at a picture.
int Compare(const fs::path& in, const fs::path& out) {
    std::string problem;
    const std::optional<std::vector<uint8_t>> bytes = ReadFile(in);
    std::optional<Picture> p = bytes ? DecodePng(*bytes, problem) : std::nullopt;
    if (!p) {
        std::cerr << "palettize: cannot read " << in.string() << ": " << (bytes ? problem : "no such file") << '\n';
        return 1;
    }
    const Quantized q = palettize::Quantize(p->width, p->height, p->rgba);
    const size_t w = static_cast<size_t>(p->width), h = static_cast<size_t>(p->height);
    // Three panels of w pixels at 3 bytes each make a row of 9 * w bytes.
    std::vector<uint8_t> sheet(w * 3 * h * 3, 0);
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
            const uint8_t* a = &p->rgba[(y * w + x) * 4];
            const Rgba& b = q.palette[q.indices[y * w + x]];
            // Squares of 8 by 8 pixels alternate between the greys 110 and 150.
            const float checker = ((x / 8 + y / 8) % 2) ? 150.0f : 110.0f;
            for (int c = 0; c < 3; ++c) {
                // Ordinary blending of straight alpha over the checker. A channel of 200 with
                // alpha 128 over grey 110 gives about 100.4 + 54.8, shown as 155.
                const float shownA = a[c] * a[3] / 255.0f + checker * (1 - a[3] / 255.0f);
                const float shownB = b[c] * b[3] / 255.0f + checker * (1 - b[3] / 255.0f);
                // The panels start at pixel 0, w and 2 * w of the row: the original, the palette
                // copy and the difference.
                uint8_t* row = &sheet[(y * w * 3) * 3];
                row[x * 3 + static_cast<size_t>(c)] = static_cast<uint8_t>(shownA + 0.5f);
                row[(w + x) * 3 + static_cast<size_t>(c)] = static_cast<uint8_t>(shownB + 0.5f);
                // The difference is taken after blending, so it shows what the eye would see. A
                // gap of 10 becomes 40, and anything from 64 up is cut off at 255.
                row[(2 * w + x) * 3 + static_cast<size_t>(c)] =
                    static_cast<uint8_t>(std::min(255.0f, 4 * std::abs(shownA - shownB)));
            }
        }
    const auto png = EncodePng(p->width * 3, p->height, 3, sheet);
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    if (png) file.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    file.close();
    // An encoding failure leaves an empty file behind and is reported in the same way as a failed
    // write.
    if (!png || !file) {
        std::cerr << "palettize: cannot write " << out.string() << '\n';
        return 1;
    }
    std::printf("%s: %zu colours, error mean %.2f max %d\n", in.string().c_str(), q.palette.size(), q.error.mean,
                q.error.max);
    return 0;
}

// Returns 2 for a wrong command line, while 1 is kept for work that failed.
int Usage(const std::string& why) {
    std::cerr << "palettize: " << why
              << "\nusage: palettize IN_DIR OUT_DIR [--max-error N] [--mean-error X] [--quiet]"
                 "\n       palettize --compare PICTURE.png OUT.png\n";
    return 2;
}

const char* Said(Outcome o) {
    // No default case, so compilers that check enum switches can point out a new outcome without a
    // label. The return below is for values outside the enum.
    switch (o) {
        case Outcome::PALETTE: return "palette";
        case Outcome::KEPT_FOR_ERROR: return "kept (error)";
        case Outcome::KEPT_FOR_SIZE: return "kept (size)";
        case Outcome::FAILED: return "FAILED";
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Recognised only as the first argument; later on it would be refused as an unknown option.
    if (!args.empty() && args[0] == "--compare") {
        if (args.size() != 3) return Usage("--compare takes a picture and an output file");
        return Compare(args[1], args[2]);
    }
    std::vector<std::string> dirs;
    Limits limits;
    bool quiet = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--quiet") {
            quiet = true;
        } else if (a == "--max-error" || a == "--mean-error") {
            if (i + 1 >= args.size()) return Usage(a + " needs a value");
            char* end = nullptr;
            const double v = std::strtod(args[++i].c_str(), &end);
            // Refuses text with no number, trailing characters as in "3x", negative values and
            // values over 255. Writing !(v >= 0) also catches NaN, which a plain v < 0 would let
            // through.
            if (end == args[i].c_str() || *end != '\0' || !(v >= 0) || v > 255) return Usage("bad value for " + a);
            // The fraction is dropped, so 12.9 becomes 12.
            if (a == "--max-error") limits.maxError = static_cast<int>(v);
            else limits.meanError = v;
        } else if (!a.empty() && a[0] == '-') {
            // A folder whose name starts with a dash has to be given as ./-name.
            return Usage("unknown option " + a);
        } else {
            dirs.push_back(a);
        }
    }
    if (dirs.size() != 2) return Usage("give IN_DIR and OUT_DIR");
    const fs::path in = dirs[0], out = dirs[1];
    std::error_code ec;
    if (!fs::is_directory(in, ec)) return Usage("no such folder: " + in.string());
    // OUT_DIR may not exist yet, so the weak form is used, which accepts missing parts. Comparing
    // resolved paths also catches the same folder spelled in two ways, where the copies would
    // overwrite the sources.
    if (fs::weakly_canonical(in, ec) == fs::weakly_canonical(out, ec)) return Usage("OUT_DIR must not be IN_DIR");

    std::vector<std::string> names;
    // Collects paths relative to IN_DIR so that the same name can be joined to either folder. The
    // extension test is case-sensitive, so ".PNG" is passed over.
    for (fs::recursive_directory_iterator it(in, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".png")
            names.push_back(fs::relative(it->path(), in, ec).generic_string());
    if (ec) {
        std::cerr << "palettize: cannot list " << in.string() << ": " << ec.message() << '\n';
        return 1;
    }
    // Folder order is unspecified; sorting makes the report come out in the same order on each
    // run.
    std::sort(names.begin(), names.end());

    // Sized up front so that each worker writes its own element. No lock is needed, and the vector
    // never moves while threads are running.
    std::vector<Result> results(names.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    // hardware_concurrency may return 0 when it can't tell, hence the lower bound of one thread.
    const unsigned threads = std::max(1u, std::min(std::thread::hardware_concurrency(), 16u));
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            // The atomic increment hands out each index once. A worker stops on its first index
            // past the end, so with 5 pictures and 4 threads the counter finishes at 9.
            for (size_t i; (i = next++) < names.size();) results[i] = Convert(in / names[i], out / names[i], names[i], limits);
        });
    // All threads must be joined before the results are read below.
    for (std::thread& w : workers) w.join();

    size_t before = 0, after = 0, counts[4] = {};
    for (const Result& r : results) {
        ++counts[static_cast<int>(r.outcome)];
        before += r.before;
        after += r.after;
        // Failures are printed even with --quiet, and one bad picture doesn't stop the report on
        // the others.
        if (r.outcome == Outcome::FAILED) {
            std::cerr << "palettize: " << (in / r.name).string() << ": " << r.problem << '\n';
            continue;
        }
        if (!quiet)
            std::printf("%-40s %-13s %8zu -> %8zu  %3d colours  error mean %.2f max %d\n", r.name.c_str(),
                        Said(r.outcome), r.before, r.after, r.colours, r.error.mean, r.error.max);
    }
    std::printf("%zu pictures: %zu as palettes, %zu kept for their error, %zu kept as smaller; %zu -> %zu bytes\n",
                results.size(), counts[0], counts[1], counts[2], before, after);
    // A single failed picture is enough for exit status 1; pictures kept for their error or size
    // count as success.
    return counts[3] == 0 ? 0 : 1;
}
