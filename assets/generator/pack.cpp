/*
 * Generates the bytes of manifest entries and writes them into a folder with several threads.
 * generatePack collects the entries that have a file name and hands them out through a shared
 * counter; generateEntry picks the encoder by row kind. Workers share the result, so the error
 * list is guarded by a lock and the count is atomic. Clean-up of stale files waits until the
 * threads have joined, and the new list of names is written last, because the old one must be read
 * first.
 */
#include "assets/generator/pack.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "assets/generator/particles.h"
#include "assets/generator/sounds.h"

namespace assetpack {

namespace fs = std::filesystem;

namespace {

// Writes to a neighbouring file ending in .part, then renames it over the target; returns false
// when opening, writing or renaming fails. The inner scope closes the stream ahead of the rename.
bool writeFile(const fs::path& file, const std::vector<uint8_t>& bytes) {
    const fs::path temp = file.string() + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    // Readers never see a half-written file.
    std::error_code ec;
    fs::rename(temp, file, ec);
    return !ec;
}

// A missing list reads as an empty set, so a first run removes nothing.
std::set<std::string> readList(const fs::path& file) {
    std::set<std::string> names;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) names.insert(line);
    return names;
}

} // namespace

// Cuts at the last dot: a.b.png gives a.b, and a name without a dot comes back whole.
std::string shortName(const std::string& fileName) {
    const auto dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

std::vector<uint8_t> generateEntry(const Entry& entry, const LabelFont* font) {
    const Row& row = *entry.row;
    const uint32_t seed = nameSeed(entry.name);
    switch (row.kind) {
    case Kind::Image:
        return encodePng(
            drawImage(row.as<ImageRecipe>(), shortName(entry.name), entry.ordinal, row.count(), font));
    case Kind::Sound:
        return encodeWav(synthSound(row.as<SoundRecipe>(), entry.ordinal, seed));
    case Kind::Music:
        return encodeWav(synthMusic(row.as<MusicRecipe>(), seed));
    case Kind::Particle: {
        // Copied because the colour may change below while the row is shared by its family. In a
        // family of 4, ordinal 1 turns the hue by 90 degrees.
        ParticleRecipe recipe = row.as<ParticleRecipe>();
        // Members of a family get their own colour, as pictures do.
        if (row.count() > 1) recipe.colour = rotateHue(recipe.colour, 360.0 / row.count() * entry.ordinal);
        std::vector<uint8_t> texture;
        if (recipe.embed) texture = encodePng(drawImage(embeddedTextureRecipe(recipe), {}, 0, 1, nullptr));
        const std::string text = particlePlist(recipe, shortName(entry.name), texture);
        return std::vector<uint8_t>(text.begin(), text.end());
    }
    case Kind::Font:
        return {};
    }
    return {};
}

PackResult generatePack(const Manifest& manifest, const fs::path& outDir, const PackOptions& options) {
    PackResult result;
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) {
        result.errors.push_back("cannot create " + outDir.string() + ": " + ec.message());
        return result;
    }
    std::unique_ptr<LabelFont> font;
    if (!options.labelFont.empty()) {
        font = LabelFont::load(options.labelFont);
        if (!font) {
            result.errors.push_back("cannot load the label font " + options.labelFont.string());
            return result;
        }
    }

    std::vector<const Entry*> jobs;
    // jobs points into this vector, so it must stay alive and unchanged until the last use of
    // jobs.
    const std::vector<Entry> entries = manifest.entries();
    for (const Entry& e : entries)
        if (!e.file.empty()) jobs.push_back(&e);
    // Big pictures first, so that no thread is left with one at the end.
    std::stable_sort(jobs.begin(), jobs.end(), [](const Entry* a, const Entry* b) {
        auto cost = [](const Entry* e) -> long {
            if (e->row->kind == Kind::Image) {
                const auto& s = e->row->as<ImageRecipe>();
                return static_cast<long>(s.width) * s.height;
            }
            return e->row->kind == Kind::Music ? 400000 : 1000;
        };
        return cost(a) > cost(b);
    });

    unsigned threads =
        options.threads ? options.threads : std::min(16u, std::max(1u, std::thread::hardware_concurrency()));
    // No more threads than jobs, yet at least one: 3 jobs on 8 cores give 3 threads.
    threads = std::min<unsigned>(threads, static_cast<unsigned>(std::max<size_t>(1, jobs.size())));
    std::atomic<size_t> next{0};
    std::atomic<int> written{0};
    std::mutex errorsLock;
    auto work = [&] {
        // The atomic increment gives an index to one worker alone; a worker stops at the first
        // index past the end.
        for (size_t i = next++; i < jobs.size(); i = next++) {
            const Entry& e = *jobs[i];
            const std::vector<uint8_t> bytes = generateEntry(e, font.get());
            if (bytes.empty() || !writeFile(outDir / e.file, bytes)) {
                std::lock_guard<std::mutex> lock(errorsLock);
                result.errors.push_back(manifest.source + ":" + std::to_string(e.row->line) +
                                        ": cannot write " + (outDir / e.file).string());
                continue;
            }
            ++written;
        }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread runs work() as well.
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (auto& t : pool)
        t.join();
    result.written = written;
    std::sort(result.errors.begin(), result.errors.end());

    // Remove what an earlier run wrote for rows that are gone; files we never wrote are left alone.
    std::set<std::string> now;
    // Names whose write failed are included, so that an older copy is not removed as stale.
    for (const Entry* e : jobs)
        now.insert(e->file);
    for (const std::string& old : readList(outDir / kPackListFile)) {
        // The names come from a file on disk and are joined to outDir; skipping separators and dot
        // names keeps a line such as ../x from leading the removal out of the folder.
        if (now.count(old) || old.find('/') != std::string::npos || old.find('\\') != std::string::npos ||
            old == "." || old == "..")
            continue;
        if (fs::remove(outDir / old, ec)) ++result.removed;
    }
    std::string list;
    for (const std::string& f : now)
        list += f + "\n";
    if (!writeFile(outDir / kPackListFile, std::vector<uint8_t>(list.begin(), list.end())))
        result.errors.push_back("cannot write " + (outDir / kPackListFile).string());
    return result;
}

} // namespace assetpack
