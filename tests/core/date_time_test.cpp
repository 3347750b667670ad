/*
 * Tests the conversion between calendar dates and serial day numbers, where day 0 is 1899-12-30,
 * together with day-of-week and time-of-day encoding and the errors raised for invalid input.
 */
#include "core/date_time.h"

#include <gtest/gtest.h>

#include "core/exceptions.h"

namespace pogoda {
namespace {

TEST(DateTime, EncodeDecodeAroundTheEpochAndCalendarEdges) {
    struct Case {
        int y, m, d;
        double serial;
    };
    // 1900-03-01 is 61 because 1900 has no 29 February, and the cases run to both ends of the year
    // range, 1 and 9999.
    const Case cases[] = {
        {1899, 12, 30, 0},    {1899, 12, 31, 1},    {1900, 1, 1, 2},      {1900, 3, 1, 61},
        {2000, 2, 29, 36585}, {2026, 12, 10, 46366}, {1, 1, 1, -693593},  {9999, 12, 31, 2958465},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
        int y, m, d;
        DecodeDate(c.serial, y, m, d);
        // Packing year, month and day into a single number as yyyymmdd lets one comparison check
        // all three.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.serial;
    }
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 10)), 5);  // a Thursday
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 29)), 6);  // negative serials too
}

TEST(DateTime, TimeOfDayAndItsErrors) {
    const TDateTime t = EncodeTime(23, 59, 59, 999);
    int h, n, s, ms;
    DecodeTime(EncodeDate(2000, 1, 1) + t, h, n, s, ms);
    EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 235959999);
    try {
        EncodeTime(24, 0, 0, 0);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Invalid argument to time encode");
    }
    try {
        // 2025 is not a leap year, so 29 February is rejected.
        EncodeDate(2025, 2, 29);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Invalid argument to date encode");
    }
}

}  // namespace
}  // namespace pogoda
