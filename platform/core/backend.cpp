#include "core/backend.h"

#include "core/diagnostics.h"

namespace kestrane::platform {
namespace {

// What stands in for a display before one is installed. Window life, the
// cursor and other programs' windows need nothing from a screen and are
// quietly accepted; anything that needs the display itself is a call made
// too early.
class NullDisplay final : public Backend {
public:
    uint64_t NowMs() override { Missing("the clock"); }
    CalendarTime Calendar() override { Missing("the calendar time"); }
    void Wait(uint64_t) override { Missing("waiting for input"); }
    int ScreenWidth() override { Missing("the screen's size"); }
    int ScreenHeight() override { Missing("the screen's size"); }
    std::vector<MonitorRect> Monitors() override { Missing("the monitors"); }
    bool WantsDamage() const override { return false; }

private:
    [[noreturn]] static void Missing(const char* what) {
        BrokenInvariant("display", std::string(what) + " asked for before a display was installed");
    }
};

NullDisplay g_nullDisplay;
Backend* g_backend = &g_nullDisplay;

}  // namespace

void InstallBackend(Backend* backend) { g_backend = backend ? backend : &g_nullDisplay; }

Backend& CurrentBackend() { return *g_backend; }

}  // namespace kestrane::platform
