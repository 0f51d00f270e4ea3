// check_sincosf.cpp — compares our sinf and cosf with the C library's for every one of the
// 2^32 float inputs and prints the mismatches; exits 1 on any. Slow (minutes), so it is no
// test: run build/check_sincosf by hand after touching math/portable_math.cpp. Two optional
// hexadecimal arguments limit it to the bit patterns first..last.
#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "app/frontend/help.h"
#include "math/portable_math.h"

namespace {

struct Mismatch {
    uint32_t input;
    bool cosine;
    float ours, library;
};

float from_bits(uint32_t u) {
    float f = 0;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

uint32_t to_bits(float f) {
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Bit for bit, the sign and payload of a NaN included.
bool same(float a, float b) { return to_bits(a) == to_bits(b); }

// Through pointers, so the compiler calls the library and does not merge the pair into sincosf.
float (*volatile library_sinf)(float) = ::sinf;
float (*volatile library_cosf)(float) = ::cosf;

constexpr int kept = 10;  // mismatches listed

class Checker {
public:
    Checker(uint64_t first, uint64_t last) : next_(first), last_(last) {}

    void run_worker() {
        std::vector<Mismatch> found;
        uint64_t count = 0;
        const auto sin_fn = library_sinf, cos_fn = library_cosf;
        for (;;) {
            const uint64_t begin = next_.fetch_add(chunk);
            if (begin > last_) break;
            const uint64_t end = std::min(begin + chunk - 1, last_);
            for (uint64_t u = begin; u <= end; ++u) {
                const float x = from_bits(uint32_t(u));
                const float s = pm::sinf(x), c = pm::cosf(x), ls = sin_fn(x), lc = cos_fn(x);
                if (!same(s, ls)) note(found, count, Mismatch{uint32_t(u), false, s, ls});
                if (!same(c, lc)) note(found, count, Mismatch{uint32_t(u), true, c, lc});
            }
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        mismatches_ += count;
        first_.insert(first_.end(), found.begin(), found.end());
    }

    uint64_t report() {
        std::sort(first_.begin(), first_.end(), [](const Mismatch& a, const Mismatch& b) {
            return a.input != b.input ? a.input < b.input : a.cosine < b.cosine;
        });
        for (size_t i = 0; i < first_.size() && i < size_t(kept); ++i) {
            const Mismatch& m = first_[i];
            std::printf("%s(%a) [0x%08" PRIx32 "]: ours %a, C library %a\n", m.cosine ? "cosf" : "sinf",
                        double(from_bits(m.input)), m.input, double(m.ours), double(m.library));
        }
        return mismatches_;
    }

private:
    static constexpr uint64_t chunk = uint64_t(1) << 20;

    // Each worker keeps its own first few; together they hold the overall first few.
    static void note(std::vector<Mismatch>& found, uint64_t& count, const Mismatch& m) {
        ++count;
        if (found.size() < size_t(kept)) found.push_back(m);
    }

    std::atomic<uint64_t> next_;
    const uint64_t last_;
    std::mutex mutex_;
    uint64_t mismatches_ = 0;
    std::vector<Mismatch> first_;
};

}  // namespace

int main(int argc, char** argv) {
    if (asks_for_help(argc, argv)) {
        std::printf("usage: %s [first_bits last_bits] (hexadecimal)\n"
                    "Compares sinf and cosf of math/portable_math.h with the C library's for every float bit\n"
                    "pattern (or those from first_bits to last_bits) and lists the mismatches; about a minute\n"
                    "on two cores.\n",
                    argv[0]);
        return 0;
    }
    const uint64_t first = argc > 1 ? std::strtoull(argv[1], nullptr, 16) : 0;
    const uint64_t last = argc > 2 ? std::strtoull(argv[2], nullptr, 16) : 0xffffffffu;
    if (argc > 3 || last > 0xffffffffu || first > last) {
        std::fprintf(stderr, "usage: %s [first_bits last_bits] (hexadecimal)\n", argv[0]);
        return 2;
    }
    Checker checker(first, last);
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < threads; ++i) workers.emplace_back([&checker] { checker.run_worker(); });
    for (std::thread& t : workers) t.join();
    const uint64_t mismatches = checker.report();
    std::printf("%" PRIu64 " mismatches with the C library's sinf and cosf over %" PRIu64 " inputs\n",
                mismatches, last - first + 1);
    return mismatches == 0 ? 0 : 1;
}
