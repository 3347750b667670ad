#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "core/bounded_stream.h"
#include "core/exceptions.h"
#include "core/streams.h"

namespace pogoda {
namespace {

TEST(MemoryStream, GrowsReadsSeeksAndFillsGaps) {
    TMemoryStream s;
    for (int i = 0; i < 100000; ++i) {
        const uint8_t b = static_cast<uint8_t>(i);
        ASSERT_EQ(s.Write(&b, 1), 1);
    }
    EXPECT_EQ(s.Size(), 100000);
    EXPECT_EQ(s.Memory()[99999], static_cast<uint8_t>(99999));
    s.SetPosition(100010);
    s.WriteBuffer("xy", 2);
    EXPECT_EQ(s.Size(), 100012);
    EXPECT_EQ(s.Memory()[100005], 0);  // the gap reads as zeros

    s.SetPosition(99998);
    uint8_t buf[4];
    EXPECT_EQ(s.Read(buf, 4), 4);
    EXPECT_EQ(buf[1], static_cast<uint8_t>(99999));
    s.SetPosition(100011);
    EXPECT_THROW(s.ReadBuffer(buf, 2), EReadError);
    EXPECT_EQ(s.Seek(-2, soEnd), 100010);

    s.SetSize(10);
    EXPECT_EQ(s.Position(), 10);
    s.SetCapacity(1 << 20);
    EXPECT_EQ(s.Size(), 10);
    EXPECT_GE(s.Capacity(), 1 << 20);
}

// What a receive fills in place is taken in as a Write of it would be, and what is filled
// beyond the part taken in survives the room growing.
TEST(MemoryStream, BytesFilledInPlaceAreTakenInAsWritten) {
    TMemoryStream s;
    s.WriteBuffer("ab", 2);
    s.SetPosition(4);
    std::memcpy(s.WriteRoom(6), "cdefgh", 6);
    s.Wrote(2);
    EXPECT_EQ(s.Size(), 6);
    EXPECT_EQ(s.Position(), 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Memory()), 6),
              std::string("ab\0\0cd", 6));
    const int64_t grown = s.Capacity() * 4;
    const uint8_t* room = s.WriteRoom(grown);
    EXPECT_GE(s.Capacity(), 6 + grown);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(room), 4), "efgh");
    s.Wrote(4);
    EXPECT_EQ(s.Size(), 10);
    s.SetPosition(-1);
    EXPECT_THROW(s.WriteRoom(1), EWriteError);
}

// Up to the ceiling it is a memory stream; a write past it stores nothing of that write, and
// a size asked beyond it stops at it.
TEST(BoundedMemoryStream, RefusesToGrowPastItsLimit) {
    TBoundedMemoryStream s(10);
    s.WriteBuffer("0123456", 7);
    try {
        s.WriteBuffer("789ab", 5);
        ADD_FAILURE() << "no exception";
    } catch (const EStreamLimitExceeded& e) {
        EXPECT_EQ(e.Message(), "Stream larger than 10 bytes.");
    }
    EXPECT_EQ(s.Size(), 7);
    s.WriteBuffer("789", 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Memory().Memory()), 10), "0123456789");
    s.SetPosition(0);
    s.SetSize(2147483647);
    EXPECT_EQ(s.Size(), 10);
    EXPECT_LE(s.Memory().Capacity(), 10);
}

TEST(FileStream, RoundTripAndOpenErrorsNameTheFile) {
    const std::string path = ::testing::TempDir() + "pogoda_stream_test.bin";
    {
        TMemoryStream m;
        m.WriteBuffer("weather", 7);
        m.SetPosition(3);  // saving writes everything, whatever the position
        m.SaveToFile(path);
    }
    TMemoryStream back;
    back.LoadFromFile(path);
    ASSERT_EQ(back.Size(), 7);
    EXPECT_EQ(std::memcmp(back.Memory(), "weather", 7), 0);

    TFileStream f(path, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(f.Size(), 7);
    char c[3];
    f.SetPosition(4);
    EXPECT_EQ(f.Read(c, 3), 3);
    EXPECT_EQ(std::string(c, 3), "her");
    EXPECT_EQ(f.Read(c, 3), 0);
    std::remove(path.c_str());

    const std::string missing = ::testing::TempDir() + "no/such/file.png";
    try {
        TFileStream g(missing, fmOpenRead | fmShareDenyWrite);
        FAIL();
    } catch (const EFOpenError& e) {
        const std::string prefix = "Cannot open file \"" + missing + "\". ";
        EXPECT_EQ(e.Message().substr(0, prefix.size()), prefix);
        EXPECT_GT(e.Message().size(), prefix.size());  // the system's reason follows
        EXPECT_STREQ(e.ClassName(), "EFOpenError");
    }
}

}  // namespace
}  // namespace pogoda
