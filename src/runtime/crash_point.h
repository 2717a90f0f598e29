#pragma once
// Named points in the steps that change the system proxy, where a test build
// can be told to end the process abruptly (no clean-up, as a kill or a power
// cut would), so tests can show that every such point leaves a state the next
// run repairs. Release builds compile the check away.

namespace sorvanelle {

// Ends the process at once with exit status 137 when this is a test build
// and the environment variable SORVANELLE_CRASH_AT names `point`.
void crash_point(const char* point);

}  // namespace sorvanelle
