#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "graphics/png_filters.h"

namespace pogoda {
namespace {

int Predict(uint8_t filter, int a, int b, int c) {
    switch (filter) {
        case 1:
            return a;
        case 2:
            return b;
        case 3:
            return (a + b) / 2;
        default: {
            const int pa = std::abs(b - c);
            const int pb = std::abs(a - c);
            const int pc = std::abs(a + b - 2 * c);
            if (pa <= pb && pa <= pc) {
                return a;
            }
            return pb <= pc ? b : c;
        }
    }
}

// Samples drawn mostly from the edges and the middle of the range, where Paeth's distances
// tie and its sums leave 8 bits; one in three from anywhere.
class TSamples {
public:
    explicit TSamples(unsigned seed) : m_random(seed) {}
    uint8_t operator()() {
        static constexpr uint8_t kEdges[] = {0, 1, 2, 3, 126, 127, 128, 129, 252, 253, 254, 255};
        return m_random() % 3 == 0 ? static_cast<uint8_t>(m_random())
                                   : kEdges[m_random() % sizeof kEdges];
    }

private:
    std::mt19937 m_random;
};

// Rows filtered as an encoder does, then undone: every pixel width the decoder has a loop for,
// row lengths that end on a whole word and that do not, and samples where Paeth is delicate.
TEST(PNGFilters, UnfilterUndoesEveryFilterOnEveryPixelWidth) {
    TSamples sample(7);
    for (size_t bytesPerPixel : {1, 2, 3, 4, 6, 8}) {
        for (size_t pixels : {1, 2, 3, 5, 61}) {
            const size_t length = pixels * bytesPerPixel;
            for (uint8_t filter = 1; filter <= 4; ++filter) {
                SCOPED_TRACE(testing::Message()
                             << "bytes per pixel " << bytesPerPixel << ", pixels " << pixels
                             << ", filter " << int(filter));
                for (int round = 0; round < 200; ++round) {
                    std::vector<uint8_t> previous(length);
                    std::vector<uint8_t> wanted(length);
                    for (size_t i = 0; i < length; ++i) {
                        previous[i] = sample();
                        wanted[i] = sample();
                    }
                    std::vector<uint8_t> row(length);
                    for (size_t i = 0; i < length; ++i) {
                        const bool left = i >= bytesPerPixel;
                        const int a = left ? wanted[i - bytesPerPixel] : 0;
                        const int c = left ? previous[i - bytesPerPixel] : 0;
                        row[i] =
                            static_cast<uint8_t>(wanted[i] - Predict(filter, a, previous[i], c));
                    }
                    Unfilter(filter, row.data(), previous.data(), length, bytesPerPixel);
                    ASSERT_EQ(row, wanted) << "round " << round;
                }
            }
        }
    }
}

// Two Paeth rows undone together must give what undoing one after the other gives, on every
// pixel width (those without a paired loop must say so and leave the rows alone).
TEST(PNGFilters, PaethPairMatchesRowAfterRow) {
    TSamples sample(11);
    for (size_t bytesPerPixel : {1, 2, 3, 4, 6, 8}) {
        for (size_t pixels : {1, 2, 3, 5, 61}) {
            const size_t length = pixels * bytesPerPixel;
            SCOPED_TRACE(testing::Message()
                         << "bytes per pixel " << bytesPerPixel << ", pixels " << pixels);
            for (int round = 0; round < 200; ++round) {
                std::vector<uint8_t> previous(length);
                std::vector<uint8_t> row(length);
                std::vector<uint8_t> next(length);
                for (size_t i = 0; i < length; ++i) {
                    previous[i] = sample();
                    row[i] = sample();
                    next[i] = sample();
                }
                std::vector<uint8_t> wantedRow = row;
                std::vector<uint8_t> wantedNext = next;
                Unfilter(4, wantedRow.data(), previous.data(), length, bytesPerPixel);
                Unfilter(4, wantedNext.data(), wantedRow.data(), length, bytesPerPixel);
                const std::vector<uint8_t> filteredRow = row;
                const std::vector<uint8_t> filteredNext = next;
                if (!UnfilterPaethPair(row.data(), next.data(), previous.data(), length,
                                       bytesPerPixel)) {
#if defined(__SSE2__)
                    ASSERT_TRUE(bytesPerPixel != 3 && bytesPerPixel != 4) << "no paired loop";
#endif
                    ASSERT_EQ(row, filteredRow);
                    ASSERT_EQ(next, filteredNext);
                    continue;
                }
                ASSERT_EQ(row, wantedRow) << "round " << round;
                ASSERT_EQ(next, wantedNext) << "round " << round;
            }
        }
    }
}

}  // namespace
}  // namespace pogoda
