#pragma once

// How long a test waits for what it expects, at most. A test waits on its condition and goes on the moment
// it holds, so a limit costs nothing when things go well; it only has to hold on a busy 2-core machine, where
// what takes milliseconds alone can take seconds. Every test program reads this file before its own code (it
// is part of the suite's precompiled header, see tests/CMakeLists.txt), so Qt Test's waits without a limit of
// their own (5 s in Qt) use the suite's.

#include <QtTest/qtestcase.h>

namespace TestWaits {
// What the app does with a reply, a screen, a picture, a file.
inline constexpr int kLimitMs = 30000;
// What starts a process or the browser engine, or loads a page in it.
inline constexpr int kSlowLimitMs = 90000;
} // namespace TestWaits

#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, TestWaits::kLimitMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression)                                                                \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, TestWaits::kLimitMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, TestWaits::kLimitMs)
#undef QTRY_COMPARE_EQ
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, TestWaits::kLimitMs)
#undef QTRY_COMPARE_NE
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, TestWaits::kLimitMs)
#undef QTRY_COMPARE_LT
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, TestWaits::kLimitMs)
#undef QTRY_COMPARE_LE
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, TestWaits::kLimitMs)
#undef QTRY_COMPARE_GT
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, TestWaits::kLimitMs)
#undef QTRY_COMPARE_GE
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, TestWaits::kLimitMs)
