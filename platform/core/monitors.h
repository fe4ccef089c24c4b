// Monitors, as the display reports them, and the news that they changed.
#ifndef KESTRANE_PLATFORM_CORE_MONITORS_H
#define KESTRANE_PLATFORM_CORE_MONITORS_H

#include <vector>

#include "core/backend.h"

namespace kestrane::platform {

// True when the two lists name the same monitors at the same places, in
// the same order, with the same one primary.
bool SameMonitors(const std::vector<MonitorRect>& a, const std::vector<MonitorRect>& b);

// A display calls this when a monitor came, went or changed its size or
// place, once Backend::Monitors() says so: as on Windows, every top-level
// window is sent WM_DISPLAYCHANGE (the bits per pixel, and the primary
// monitor's new size), and reads the monitors again.
void DisplayChanged();

}  // namespace kestrane::platform

#endif
