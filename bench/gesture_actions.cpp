// How often the program acts on hands that mean nothing, against the gestures
// it must still act on. Replays each piece of footage of natural hand motion
// (signing, finger-spelling, a hand turning) through the whole program but its
// window and counts its actions: the rules of gestures that sent something,
// one per gesture and burst. Then replays every gesture of the training
// checklist performed as the help describes (the pose held, the hand steady),
// as recorded hands, and tells which fired.
//
//   kelmtor-gesture-actions [--config FILE] [FOOTAGE...]
//   kelmtor-gesture-actions --performance KEY > hands.json
//
// The second form prints one gesture's performance (its `[gestures]` key) as
// `kelmtor-track --video` prints hands, for `kelmtor-replay --explain
// --landmarks hands.json --size 640x360`.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/gesture_actions.h"
#include "vision/camera/footage_reader.h"
#include "vision/inference/runtime_files.h"

using namespace kelmtor;
using namespace kelmtor::test;

int main(int argc, char** argv) {
    std::string config;
    std::vector<std::string> footage;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--performance") == 0 && i + 1 < argc) {
            for (const auto& g : gestures()) {
                if (g.key == std::string(argv[i + 1])) {
                    std::cout << recorded(g).dump() << "\n";
                    return 0;
                }
            }
            std::cerr << "kelmtor-gesture-actions: no performance of " << argv[i + 1] << "\n";
            return 2;
        } else if (std::strcmp(argv[i], "--config") == 0 && i + 1 < argc) {
            std::ifstream in(argv[++i]);
            if (!in) {
                std::cerr << "kelmtor-gesture-actions: cannot read " << argv[i] << "\n";
                return 2;
            }
            std::stringstream text;
            text << in.rdbuf();
            config = text.str();
        } else if (argv[i][0] == '-') {
            std::cerr << "usage: kelmtor-gesture-actions [--config FILE] [FOOTAGE...]\n"
                         "   or: kelmtor-gesture-actions --performance KEY\n";
            return 2;
        } else {
            footage.push_back(argv[i]);
        }
    }
    try {
        double seconds = 0.0;
        long actions = 0;
        if (!footage.empty()) std::printf("natural motion:\n");
        for (const auto& f : footage) {
            ReplayOptions options;
            options.files = {f};
            const ActedReplay r = replay_actions(options, config);
            seconds += r.summary.footage_seconds;
            actions += static_cast<long>(r.actions.size());
            std::string what;
            for (const auto& a : r.actions)
                what += (what.empty() ? "" : ", ") + a.gesture + "@" + std::to_string(a.frame);
            std::printf("  %-28s %6.2f s %3zu actions%s%s\n",
                        std::filesystem::path(f).filename().string().c_str(),
                        r.summary.footage_seconds, r.actions.size(), what.empty() ? "" : ": ",
                        what.c_str());
        }
        if (!footage.empty()) {
            std::printf("  all: %ld actions in %.1f s of footage, %.1f a minute\n", actions,
                        seconds, seconds > 0 ? actions * 60.0 / seconds : 0.0);
        }

        std::printf("deliberate gestures:\n");
        int fired = 0, total = 0;
        for (const auto& g : gestures()) {
            const ActedReplay r = replay_performance(g, config);
            const bool ok = performed(g, r);
            fired += ok;
            ++total;
            std::string others;
            for (const auto& a : r.actions)
                if (a.gesture != g.key) others += " " + a.gesture;
            std::printf("  %-30s %-26s %s%s%s\n", g.name, g.key, ok ? "fires" : "DOES NOT FIRE",
                        others.empty() ? "" : "; also:", others.c_str());
        }
        std::printf("  all: %d of %d fire\n", fired, total);
        return fired == total ? 0 : 1;
    } catch (const FootageError& e) {
        std::cerr << "kelmtor-gesture-actions: " << e.what() << "\n";
        return 1;
    } catch (const ModelError& e) {
        std::cerr << "kelmtor-gesture-actions: " << e.what() << "\n";
        return 3;
    }
}
