#pragma once

class QWidget;

// Start-up measurement (bench_launch): with the environment variable KESTRUNE_LAUNCH_PROBE set, once the
// first home screen that comes into view has been drawn in the window, the app prints one line
//     launch-probe home-shown peak-kb=<peak resident memory> webengine=<0|1>
// to the standard output and ends the app. Without the variable it does nothing.
//
// Settled memory (bench_launch): with KESTRUNE_LAUNCH_PROBE=settled:<ms>, the app prints that line, keeps
// running until <ms> after its process started, then prints
//     launch-probe settled rss-kb=<resident memory now> peak-kb=<peak> network=<0|1> webengine=<0|1>
// (network: whether Qt Network, which the network module brings, is loaded by then) and ends.
//
// Web-screen opening (bench_web_open): with KESTRUNE_LAUNCH_PROBE=web-open:<tile tag>, the app instead taps
// that tile of the home once the home is drawn, prints
//     web-open-probe tapped-ns=<steady clock at the tap, ns>
// and watches its main thread until a line arrives on its standard input; it then prints
//     web-open-probe stall-ms=<longest time the main thread did not turn its event loop>
// and ends.
namespace LaunchProbe {
bool isActive();
void homeShown(QWidget* window);
} // namespace LaunchProbe
