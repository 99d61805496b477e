// assetgen MANIFEST OUTDIR [--font TTF] [--threads N]
// Writes the placeholder asset pack described by the manifest into OUTDIR.
// Exit status: 0 done, 2 the manifest has bad rows (each reported with its line), 1 anything else.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "assets/generator/manifest.h"
#include "assets/generator/pack.h"

#ifndef TUNALOO_DEFAULT_FONT
// This is only a fallback: a build that defines the macro itself picks another font, and --font
// overrides both at run time.
#define TUNALOO_DEFAULT_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif

namespace {

int usage() {
    std::fprintf(stderr, "usage: assetgen MANIFEST OUTDIR [--font TTF] [--threads N]\n");
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string manifestPath = argv[1];
    const std::string outDir = argv[2];
    assetpack::PackOptions options;
    options.labelFont = TUNALOO_DEFAULT_FONT;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        // A flag given last, with no value after it, fails the i + 1 test and ends in the usage
        // message.
        if (arg == "--font" && i + 1 < argc) {
            options.labelFont = argv[++i];
        } else if (arg == "--threads" && i + 1 < argc) {
            // Text with no leading number comes back as 0 and an overflowing one as the largest
            // long, so the range test below rejects both.
            const long n = std::strtol(argv[++i], nullptr, 10);
            if (n < 1 || n > 256) return usage();
            options.threads = static_cast<unsigned>(n);
        } else {
            return usage();
        }
    }

    const auto started = std::chrono::steady_clock::now();
    const assetpack::ParseResult parsed = assetpack::loadManifest(manifestPath);
    if (!parsed.ok()) {
        std::fputs(parsed.describeErrors().c_str(), stderr);
        return 2;
    }
    const assetpack::PackResult result = assetpack::generatePack(parsed.manifest, outDir, options);
    // Errors are printed before the status is tested, so a failed run names its causes and skips
    // the summary line.
    for (const auto& e : result.errors)
        std::fprintf(stderr, "assetgen: %s\n", e.c_str());
    if (!result.ok()) return 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The string built for the removed count lives until the whole printf call ends, which keeps
    // its c_str() pointer valid.
    std::printf("assetgen: %d files in %s (%.2f s)%s\n", result.written, outDir.c_str(), seconds,
                result.removed ? (", removed " + std::to_string(result.removed) + " old").c_str() : "");
    return 0;
}
