#pragma once

class QWidget;

// Start-up measurement (bench_launch): with the environment variable KESTRUNE_LAUNCH_PROBE set, once the
// first home screen that comes into view has been drawn in the window, the app prints one line
//     launch-probe home-shown peak-kb=<peak resident memory> webengine=<0|1>
// to the standard output and ends the app. Without the variable it does nothing.
namespace LaunchProbe {
bool isActive();
void homeShown(QWidget* window);
} // namespace LaunchProbe
