#pragma once

// The phone-sized screen the app draws on, in logical pixels (one per point of the screens' geometry).
namespace MainScreen {
inline constexpr int width = 320;
inline constexpr int height = 568;
inline constexpr int statusBarHeight = 20;
inline constexpr int navigationBarHeight = 44;
// Status bar and navigation bar together: where a screen's view starts.
inline constexpr int topBarsHeight = statusBarHeight + navigationBarHeight;
} // namespace MainScreen
