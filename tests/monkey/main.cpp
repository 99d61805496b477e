// tunaloo-monkey: random input against every registered scene, and a long run from launch.
//   tunaloo-monkey [--seed N] [--events N] [--launch-events N] [--scene NAME] [--mix tap,drag,multi,cancel,off,back,life,wait]
// Exits 1 when any run found a fault, printing what and where.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>

#include "engine/core/log.h"
#include "game/frame/scene_registry.h"
#include "game/testing/monkey.h"

using namespace tunaloo;

namespace {
void print(const MonkeyReport& r) {
    std::printf("%-24s events %8llu  peak nodes %5zu  particles %6zu  actions %5zu%s\n", r.scene.c_str(),
                static_cast<unsigned long long>(r.events), r.peakNodes, r.peakParticles, r.peakActions,
                r.ended ? "  (game ended)" : "");
    for (auto& f : r.failures) std::printf("  FAULT: %s\n", f.c_str());
}

bool parseMix(const char* text, MonkeyMix& mix) {
    int* slots[] = {&mix.tap, &mix.drag, &mix.multiTouch, &mix.cancel, &mix.offScreen, &mix.backKey, &mix.lifecycle, &mix.wait};
    std::stringstream in(text);
    std::string item;
    for (int* slot : slots) {
        if (!std::getline(in, item, ',')) return false;
        *slot = std::atoi(item.c_str());
    }
    return true;
}
} // namespace

int main(int argc, char** argv) {
    uint64_t seed = 1, events = 2000, launchEvents = 20000;
    std::string only;
    MonkeyMix mix;
    for (int i = 1; i < argc; ++i) {
        auto arg = [&](const char* name) { return std::strcmp(argv[i], name) == 0 && i + 1 < argc; };
        if (arg("--seed")) seed = std::strtoull(argv[++i], nullptr, 10);
        else if (arg("--events")) events = std::strtoull(argv[++i], nullptr, 10);
        else if (arg("--launch-events")) launchEvents = std::strtoull(argv[++i], nullptr, 10);
        else if (arg("--scene")) only = argv[++i];
        else if (arg("--mix") && parseMix(argv[i + 1], mix)) ++i;
        else {
            std::fprintf(stderr, "usage: %s [--seed N] [--events N] [--launch-events N] [--scene NAME] [--mix w,w,w,w,w,w,w,w]\n", argv[0]);
            return 2;
        }
    }
    eng::setLogSink([](const std::string&) {}); // the game's debug log is noise here

    bool clean = true;
    uint64_t total = 0;
    // Runs `count` events starting from `scene` (empty: from launch). The game may end itself (the
    // title screen's back key): it is then launched again and the run goes on.
    int passed = 0, failed = 0;
    auto campaign = [&](const std::string& scene, uint64_t count, const std::string& label) {
        MonkeyReport sum;
        sum.scene = label;
        uint64_t round = 0;
        while (sum.events < count && sum.failures.empty()) {
            GameSession game({.strictAssets = true, .seed = seed + round});
            game.launch(scene);
            Monkey monkey(game, seed * 7919 + round++, mix);
            MonkeyReport r = monkey.run(count - sum.events, label);
            if (r.failures.empty() && !r.ended)
                for (auto& f : checkGameStillResponds(game)) r.failures.push_back("after the run: " + f);
            sum.events += r.events;
            sum.peakNodes = std::max(sum.peakNodes, r.peakNodes);
            sum.peakParticles = std::max(sum.peakParticles, r.peakParticles);
            sum.peakActions = std::max(sum.peakActions, r.peakActions);
            for (auto& f : r.failures) sum.failures.push_back(eng::format("(round %llu) %s", static_cast<unsigned long long>(round), f.c_str()));
        }
        total += sum.events;
        clean &= sum.failures.empty();
        (sum.failures.empty() ? passed : failed)++;
        print(sum);
    };
    for (const auto& name : registeredScenes())
        if (only.empty() || name == only) campaign(name, events, name);
    if (only.empty() && launchEvents > 0) campaign("", launchEvents, "from launch");
    std::printf("%llu events, %s\n", static_cast<unsigned long long>(total), clean ? "no faults" : "FAULTS FOUND");
    std::printf("monkey: %d passed, %d failed\n", passed, failed);
    return clean ? 0 : 1;
}
