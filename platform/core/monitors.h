// Monitors, as the display reports them, and the news that they changed.
#ifndef KESTRANE_PLATFORM_CORE_MONITORS_H
#define KESTRANE_PLATFORM_CORE_MONITORS_H

namespace kestrane::platform {

// A display calls this when a monitor came, went or changed its size or
// place, once Backend::Monitors() says so: as on Windows, every top-level
// window is sent WM_DISPLAYCHANGE (the bits per pixel, and the primary
// monitor's new size), and reads the monitors again.
void DisplayChanged();

}  // namespace kestrane::platform

#endif
