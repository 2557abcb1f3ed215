// A small mutation driver for builds without libFuzzer (g++): runs LLVMFuzzerTestOneInput on the
// seed inputs, then on mutations of them (bit flips, inserted and deleted bytes, spliced tokens
// of the command language), for a bounded number of seconds. Prints the input that failed.
//   fuzz_waiter <seconds> <seed folder>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// The target linked in from its own file. A return counts as a pass, so a failure shows only as
// the process ending by abort or crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Fragments the token mutation splices in: command names and parameters, percent escapes, JSON
// punctuation and basket keys, and numbers at or past the limits of 64-bit integers and doubles.
const char* kTokens[] = {
    "cmd=sendBasket", "cmd=viewStuff&catId=", "cmd=viewFactors&id=", "cmd=loginUser&un=f&pw=", "cmd=LOGINUSER",
    "cmd=sendPriceToPosDevice&price=", "cmd=viewShop", "cmd=logoutUser", "&gId=", "%", "%25", "%22", "+", "\n",
    "[", "]", "{", "}", ",", ":", "\"", "\\\"", "\\u0000", "\"id\":", "\"qty\":", "\"pprice\":", "\"dis\":", "\"tax\":",
    "\"factorId\":", "\"gId\":", "\"sumPrice\":", "\"pos\":", "\"cash\":", "\"prePaidPrice\":", "\"tableCount\":",
    "1e308", "-1", "0", "1", "1.5", "9223372036854775807", "99999999999999999999", "null", "true", "\"abc\"",
    "\"10000\"", "NaN", "Infinity", "[[[[[[[[[[", "]]]]]]]]]]",
};

// Applies 1 to 4 random edits to a copy of s. Case 0 flips one bit, case 1 inserts a random byte,
// case 2 erases a short run, and cases 3 and 4 insert a token, so tokens come up twice as often as
// each other edit.
std::string Mutate(std::string s, std::mt19937_64& rng) {
    const int steps = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < steps; ++i) {
        switch (rng() % 5) {
        case 0:
            // Skipped on an empty string, where rng() % 0 would be undefined.
            if (!s.empty()) s[rng() % s.size()] ^= static_cast<char>(1u << (rng() % 8));
            break;
        case 1:
            // The position ranges over 0 to size inclusive, so a byte can also be appended at the
            // end.
            s.insert(s.begin() + static_cast<long>(s.empty() ? 0 : rng() % (s.size() + 1)), static_cast<char>(rng() % 256));
            break;
        case 2:
            if (!s.empty()) {
                const size_t at = rng() % s.size();
                // The run is clipped at the end: with size 10 and at 7, at most 3 bytes go even if
                // 8 were drawn.
                s.erase(at, std::min<size_t>(s.size() - at, 1 + rng() % 8));
            }
            break;
        default: {
            const char* t = kTokens[rng() % (sizeof(kTokens) / sizeof(*kTokens))];
            s.insert(s.empty() ? 0 : rng() % (s.size() + 1), t);
        }
        }
    }
    // Caps a mutant at 64 KiB, since mutants rejoin the corpus and insertions would otherwise grow
    // them without bound.
    if (s.size() > 65536) s.resize(65536);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_waiter <seconds> <seed folder>\n");
        return 2;
    }
    // atoi gives 0 for a non-number, and then only the seeds run.
    const int seconds = std::atoi(argv[1]);
    std::vector<std::string> corpus;
    for (const auto& e : std::filesystem::directory_iterator(argv[2])) {
        std::ifstream f(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        corpus.push_back(ss.str());
    }
    // An empty seed folder still yields one seed, so corpus.size() below is never zero.
    if (corpus.empty()) corpus.emplace_back("cmd=viewShop");
    // A fixed seed makes the same seed inputs yield the same sequence of mutants; only how far the
    // run gets depends on time.
    std::mt19937_64 rng(0x5eed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    long runs = 0;
    auto run = [&](const std::string& s) {
        // Written first, so a crash leaves the input behind.
        std::ofstream("fuzz_waiter_last_input", std::ios::binary) << s;
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
        ++runs;
    };
    for (const auto& s : corpus) run(s);
    while (std::chrono::steady_clock::now() < end) {
        std::string s = Mutate(corpus[rng() % corpus.size()], rng);
        run(s);
        // About one mutant in 64 joins the corpus, up to 2000 entries, so later mutations can
        // build on earlier ones.
        if (rng() % 64 == 0 && corpus.size() < 2000) corpus.push_back(std::move(s));
    }
    // Reached only if no input ended the process.
    std::printf("fuzz_waiter: %ld inputs in %d s, no failure\n", runs, seconds);
    return 0;
}
