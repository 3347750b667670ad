/*
 * Tests TReadAheadStream, a read-only stream that reads its source in blocks of kBlockBytes and
 * serves reads, seeks and views from them. A randomised test replays reads, views and seeks
 * against a plain memory stream holding the same bytes. Counting tests check how many reads reach
 * the source, through a stream that overrides Read. The view test shows that a view crossing the
 * end of a block still points into the stream's own storage while each source byte is read only
 * once. The last test checks that writes are refused.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "core/exceptions.h"
#include "graphics/read_ahead_stream.h"

namespace pogoda {
namespace {

// A memory stream that counts the reads that reach it and the bytes they take.
class TCountingStream : public TMemoryStream {
public:
    // Each call is counted as one source read, whatever the count asked for, and BytesRead adds
    // only the bytes actually returned.
    int64_t Read(void* buffer, int64_t count) override {
        ++Reads;
        const int64_t n = TMemoryStream::Read(buffer, count);
        BytesRead += n;
        return n;
    }
    int Reads = 0;
    int64_t BytesRead = 0;
};

void Fill(TMemoryStream& stream, size_t size) {
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i) {
        // i * 131 alone repeats every 256 bytes. The i >> 9 term adds one every 512 bytes, so byte
        // 0 is 0 but byte 512 is 1, and stretches far apart differ.
        data[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
    }
    stream.WriteBuffer(data.data(), static_cast<int64_t>(size));
}

// Random reads, views and seeks, each checked against the same operation on the source
// itself; a view must keep its bytes while readAfter more bytes are read.
TEST(ReadAheadStream, AgreesWithItsSourceWhateverThePieces) {
    constexpr int64_t kBlock = TReadAheadStream::kBlockBytes;
    // The sizes reach one byte below and one above a block, and over three blocks, so reads and
    // views land on and across block edges.
    for (const int64_t size : {int64_t{1}, int64_t{100}, kBlock - 1, kBlock + 1, 3 * kBlock + 17}) {
        // Seeding with the size makes each run repeat the same operations.
        std::mt19937 random(static_cast<unsigned>(size));
        TMemoryStream expected;
        Fill(expected, static_cast<size_t>(size));
        TMemoryStream source;
        Fill(source, static_cast<size_t>(size));
        // Both streams start a third of the way in, at 33 for size 100. The wrapper reads from the
        // source's current position, while its Size still reports the whole stream.
        const int64_t start = size / 3;
        source.SetPosition(start);
        expected.SetPosition(start);
        {
            TReadAheadStream input(source);
            EXPECT_EQ(input.Size(), size);
            std::vector<uint8_t> spare;
            for (int step = 0; step < 400; ++step) {
                // Half the pieces are under 16 bytes and half are up to two blocks, and a piece
                // may be 0.
                const auto piece =
                    static_cast<int64_t>(random() % (random() % 2 ? 16 : 2 * kBlock));
                std::vector<uint8_t> want(static_cast<size_t>(piece));
                switch (random() % 4) {
                    case 0: {
                        std::vector<uint8_t> got(static_cast<size_t>(piece));
                        const int64_t n = input.Read(got.data(), piece);
                        ASSERT_EQ(n, expected.Read(want.data(), piece));
                        ASSERT_TRUE(std::equal(want.begin(), want.begin() + n, got.begin()));
                        break;
                    }
                    case 1: {
                        const auto after = static_cast<size_t>(random() % 16);
                        // When fewer bytes remain than the piece, View must throw EReadError. The
                        // wrapper's position is then set back to the expected one so the two
                        // streams stay in step.
                        if (expected.Size() - expected.Position() < piece) {
                            EXPECT_THROW(input.View(static_cast<size_t>(piece), after, spare),
                                         EReadError);
                            input.SetPosition(expected.Position());
                            break;
                        }
                        const uint8_t* view = input.View(static_cast<size_t>(piece), after, spare);
                        expected.ReadBuffer(want.data(), piece);
                        std::vector<uint8_t> next(after);
                        ASSERT_EQ(input.Read(next.data(), static_cast<int64_t>(after)),
                                  expected.Read(next.data(), static_cast<int64_t>(after)));
                        ASSERT_TRUE(std::equal(want.begin(), want.end(), view)) << piece;
                        break;
                    }
                    case 2: {
                        const auto to =
                            static_cast<int64_t>(random() % static_cast<unsigned>(size + 8));
                        ASSERT_EQ(input.Seek(to, soBeginning), expected.Seek(to, soBeginning));
                        break;
                    }
                    default: {
                        // Seeks back from the end by up to half the piece, never more than the
                        // size.
                        const int64_t back = std::min(piece / 2, size);
                        ASSERT_EQ(input.Seek(-back, soEnd), expected.Seek(-back, soEnd));
                        break;
                    }
                }
                ASSERT_EQ(input.Position(), expected.Position());
            }
        }
        // The source is left where reading stopped.
        EXPECT_EQ(source.Position(), expected.Position()) << size;
    }
}

TEST(ReadAheadStream, SmallPiecesCostOneSourceReadPerBlock) {
    TCountingStream small;
    Fill(small, 30000);
    small.SetPosition(0);
    {
        TReadAheadStream input(small);
        uint8_t piece[12];
        // Each round reads 12 bytes and skips 100, until a short read at the end. The whole
        // 30000-byte source must arrive in a single source read.
        while (input.Read(piece, sizeof piece) == sizeof piece) {
            input.Seek(100, soCurrent);
        }
    }
    EXPECT_EQ(small.Reads, 1);

    TCountingStream large;
    Fill(large, 10 * TReadAheadStream::kBlockBytes);
    large.SetPosition(0);
    {
        TReadAheadStream input(large);
        uint8_t piece[8];
        while (input.Read(piece, sizeof piece) == sizeof piece) {
        }
    }
    // Ten blocks are read in 8-byte pieces with one source read per block; the short read at the
    // end adds no eleventh.
    EXPECT_EQ(large.Reads, 10);
}

// PNG image data: chunks of half a block viewed whole, each with its checksum and the next
// header read after it. Every byte of the source is read once, though most chunks straddle
// the end of the block.
TEST(ReadAheadStream, ViewsAcrossTheBlockEndReadTheSourceOnce) {
    constexpr int64_t kChunk = TReadAheadStream::kBlockBytes / 2;
    constexpr int64_t kChunks = 20;
    TCountingStream file;
    Fill(file, static_cast<size_t>(kChunks * (kChunk + 12)));
    file.SetPosition(0);
    TMemoryStream expected;
    Fill(expected, static_cast<size_t>(kChunks * (kChunk + 12)));
    expected.SetPosition(0);
    {
        TReadAheadStream input(file);
        std::vector<uint8_t> spare;
        std::vector<uint8_t> want(kChunk);
        for (int64_t i = 0; i < kChunks; ++i) {
            const uint8_t* view = input.View(kChunk, 12, spare);
            // The view must not be the spare buffer, so even a chunk that straddles the block end
            // is served from the stream's own storage.
            ASSERT_NE(view, spare.data());
            expected.ReadBuffer(want.data(), kChunk);
            uint8_t trailer[12];
            input.ReadBuffer(trailer, sizeof trailer);
            expected.Seek(sizeof trailer, soCurrent);
            ASSERT_TRUE(std::equal(want.begin(), want.end(), view)) << "chunk " << i;
        }
    }
    // Every source byte is read exactly once, with none read twice for a straddling view.
    EXPECT_EQ(file.BytesRead, file.Size());
    // The data is ten blocks plus 240 bytes, so the bound allows about two source reads per block.
    EXPECT_LE(file.Reads, 2 * kChunks * (kChunk + 12) / TReadAheadStream::kBlockBytes + 1);
}

TEST(ReadAheadStream, IsReadOnly) {
    TMemoryStream source;
    Fill(source, 10);
    source.SetPosition(0);
    TReadAheadStream input(source);
    // Write accepts nothing and returns 0, while SetSize throws EWriteError.
    EXPECT_EQ(input.Write("x", 1), 0);
    EXPECT_THROW(input.SetSize(0), EWriteError);
}

}  // namespace
}  // namespace pogoda
