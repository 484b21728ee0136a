#pragma once

// The phone-sized screen the app draws on, in logical pixels (one per point of the screens' geometry).
namespace MainScreen {
inline constexpr int width = 320;
inline constexpr int height = 568;
inline constexpr int statusBarHeight = 20;
inline constexpr int navigationBarHeight = 44;
// Status bar and navigation bar together: where a screen's view starts.
inline constexpr int topBarsHeight = statusBarHeight + navigationBarHeight;
// The system font: one family for Chinese and Latin text alike, as the phone's own is, and a compact one
// (its glyphs load several times faster than a large CJK collection's). Where it is not installed the
// platform's default family takes its place.
inline constexpr const char* fontFamily = "WenQuanYi Micro Hei";
} // namespace MainScreen
