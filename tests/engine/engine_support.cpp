/*
 * Reads the engine's text trace back into parsed lines and groups of lines with the same time
 * stamp. It also predicts corner counts by replaying the shared random source, so tests can search
 * for a seed. PredictedSides reseeds the global generator, so later NextRandom calls continue from
 * where it stopped.
 */
#include "engine/engine_support.h"

#include <sstream>
#include <stdexcept>

#include "saver/random.h"

const char* const kPaletteHex[16] = {"000000", "000080", "008000", "008080", "800000", "800080",
                                     "808000", "c0c0c0", "808080", "0000ff", "00ff00", "00ffff",
                                     "ff0000", "ff00ff", "ffff00", "ffffff"};

TraceLine ParseTraceLine(const std::string& text) {
    TraceLine line;
    std::istringstream in(text);
    in >> line.ms >> line.kind;
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    // Only LineTo and FillRect carry a trailing colour word, which is split off before the other
    // words become integers: "LineTo 1 2 3 4 ff0000" gives args 1 2 3 4.
    const bool colored = line.kind == "LineTo" || line.kind == "FillRect";
    if (colored && !words.empty()) {
        line.color = words.back();
        words.pop_back();
    }
    for (const std::string& word : words) line.args.push_back(std::stoll(word));
    return line;
}

std::vector<TickLines> GroupByTime(const std::vector<std::string>& trace) {
    std::vector<TickLines> ticks;
    for (const std::string& text : trace) {
        TraceLine line = ParseTraceLine(text);
        // A group starts only when the stamp differs from the previous line's, so the trace must
        // be in time order for each stamp to form one group.
        if (ticks.empty() || ticks.back().ms != line.ms) ticks.push_back(TickLines{line.ms, {}});
        ticks.back().lines.push_back(line);
    }
    return ticks;
}

std::string LineText(const TraceLine& line) {
    std::ostringstream out;
    out << line.kind;
    for (long long arg : line.args) out << ' ' << arg;
    if (!line.color.empty()) out << ' ' << line.color;
    return out.str();
}

std::vector<int> PredictedSides(uint32_t seed, int figures) {
    SeedRandomWith(seed);
    std::vector<int> sides;
    for (int f = 0; f < figures; ++f) {
        for (int i = 0; i < 3; ++i) NextRandom();
        // A draw of 20 gives 20 % 19 + 2 = 3 corners, which then consume 3 * 2 / 2 = 3 segment
        // draws.
        const int n = NextRandom() % 19 + 2;
        if (n >= 17) NextRandom();
        for (int i = 0; i < 4; ++i) NextRandom();
        for (int i = 0; i < n * (n - 1) / 2; ++i) NextRandom();
        sides.push_back(n);
    }
    return sides;
}

uint32_t FindSeed(int figures, const std::function<bool(const std::vector<int>&)>& wanted, uint32_t from) {
    for (uint32_t seed = from; seed < from + 1000000u; ++seed) {
        if (wanted(PredictedSides(seed, figures))) return seed;
    }
    throw std::runtime_error("no seed gives the wanted figures");
}
