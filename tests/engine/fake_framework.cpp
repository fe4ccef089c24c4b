/*
 * Lets engine tests run the screen-saver procedure without the real framework. Each message the
 * engine passes to DefScreenSaverProc is appended to frameworkCalls before default handling.
 * CreateSaverWindow clears that record, and RunUntil pumps messages until the display ends the
 * loop.
 */
#include "engine/fake_framework.h"

#include "headless/headless_display.h"
#include "host/screen_saver.h"

HINSTANCE hMainInstance = nullptr;
std::vector<FrameworkCall> frameworkCalls;

LRESULT WINAPI DefScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    frameworkCalls.push_back({window, message, wParam, lParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateSaverWindow(int width, int height) {
    hMainInstance = GetModuleHandleA(nullptr);
    frameworkCalls.clear();
    WNDCLASSA wc{};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = ScreenSaverProc;
    wc.hInstance = hMainInstance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "EngineUnderTest";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "EngineUnderTest", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                           hMainInstance, nullptr);
}

void RunUntil(uint64_t endMs) {
    // The cast requires the current backend to be the headless display; the loop runs until
    // GetMessageA returns zero or less.
    auto& display = static_cast<kestrane::platform::HeadlessDisplay&>(kestrane::platform::CurrentBackend());
    display.SetEndTime(endMs);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
}
