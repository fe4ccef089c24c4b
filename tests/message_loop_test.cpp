// The subset's message loop, timers, windows and GDI objects, on the
// headless display's virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/message_queue.h"
#include "gdi/objects.h"
#include "support/headless_test.h"

namespace {

// Gives tests the headless display's virtual clock and pixels through Display() and PixelAt.
class MessageLoopTest : public HeadlessTest {
protected:
    // The class name depends on the style, so CS_OWNDC windows get their own class.
    // RegisterClassA's result is not checked, so later windows of one style reuse the first
    // registration.
    HWND MakeWindow(UINT classStyle = 0) {
        WNDCLASSA wc{};
        wc.style = classStyle;
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = classStyle ? "OwnDcWindow" : "PlainWindow";
        RegisterClassA(&wc);
        return CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 100, 80, nullptr, nullptr, nullptr,
                               nullptr);
    }
    // The next message and the virtual time it came at.
    std::pair<MSG, uint64_t> Next() {
        MSG msg{};
        GetMessageA(&msg, nullptr, 0, 0);
        // The clock is read after GetMessageA returns, so it is the virtual time of delivery.
        return {msg, Display().NowMs()};
    }
};

TEST_F(MessageLoopTest, TimersFireWhenDueAndTheClockJumpsStraightThere) {
    HWND w = MakeWindow();
    SetTimer(w, 1, 30, nullptr);
    SetTimer(w, 2, 100, nullptr);
    std::vector<std::pair<UINT_PTR, uint64_t>> fired;
    for (int i = 0; i < 5; ++i) {
        auto [msg, at] = Next();
        ASSERT_EQ(msg.message, UINT(WM_TIMER));
        fired.push_back({msg.wParam, at});
    }
    // Timer 1 every 30 ms fires at 30, 60, 90 and 120. Timer 2 at 100 falls between 90 and 120,
    // and the clock jumps from one due time to the next.
    std::vector<std::pair<UINT_PTR, uint64_t>> expected = {{1, 30}, {1, 60}, {1, 90}, {2, 100}, {1, 120}};
    EXPECT_EQ(fired, expected);
}

TEST_F(MessageLoopTest, SetTimerOnARunningIdReplacesAndRestartsIt) {
    HWND w = MakeWindow();
    SetTimer(w, 7, 100, nullptr);
    SetTimer(w, 9, 60, nullptr);
    auto [first, at] = Next();
    ASSERT_EQ(first.wParam, 9u);
    ASSERT_EQ(at, 60u);
    KillTimer(w, 9);
    SetTimer(w, 7, 100, nullptr);  // restarted at 60: next due at 160, not 100
    auto [second, at2] = Next();
    EXPECT_EQ(second.wParam, 7u);
    EXPECT_EQ(at2, 160u);
    // Timer 9 was killed, so only the restarted 7 remains.
    EXPECT_EQ(kestrane::platform::ActiveTimerCount(), 1);
    EXPECT_TRUE(KillTimer(w, 7));
    // The id is already gone, so a second kill fails.
    EXPECT_FALSE(KillTimer(w, 7));
    EXPECT_EQ(kestrane::platform::ActiveTimerCount(), 0);
}

TEST_F(MessageLoopTest, PostedMessagesComeBeforePaintAndPaintBeforeTimers) {
    HWND w = MakeWindow();
    SetTimer(w, 1, 10, nullptr);
    Next();  // timer 1 at 10
    SetTimer(w, 2, 10, nullptr);
    Next();  // timer 1 at 20; timer 2 is due too and waits
    ShowWindow(w, SW_SHOW);  // needs painting
    PostMessageA(w, WM_USER + 1, 0, 0);
    std::vector<UINT> order;
    for (int i = 0; i < 3; ++i) {
        MSG msg;
        // The posted message, the paint and the due timer are all waiting at once.
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        order.push_back(msg.message);
        DispatchMessageA(&msg);  // WM_PAINT validates the window
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_PAINT, WM_TIMER}));
}

TEST_F(MessageLoopTest, AnHourOfTicksRunsOnTheVirtualClock) {
    HWND w = MakeWindow();
    SetTimer(w, 200, 5, nullptr);
    // The run stops at 3,600,000 virtual ms. The loop expects a WM_CLOSE then and answers it with
    // PostQuitMessage(3).
    Display().SetEndTime(3600 * 1000);
    int ticks = 0;
    MSG msg;
    PostMessageA(w, WM_NULL, 0, 0);
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER) ++ticks;
        if (msg.message == WM_CLOSE) PostQuitMessage(3);
    }
    // 3,600,000 / 5 = 720,000 ticks, with no wall-clock waiting.
    EXPECT_EQ(ticks, 3600 * 1000 / 5);
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(MessageLoopTest, QuitEndsTheLoopAfterPostedMessages) {
    HWND w = MakeWindow();
    PostMessageA(w, WM_USER, 0, 0);
    PostQuitMessage(5);
    MSG msg;
    // GetMessageA returns non-zero for WM_USER, then 0 for WM_QUIT, whose wParam carries the code
    // 5.
    EXPECT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, UINT(WM_USER));
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 5u);
}

TEST_F(MessageLoopTest, DestroyedWindowsLoseTheirTimersAndHandlesStayInvalid) {
    HWND w = MakeWindow();
    SetTimer(w, 1, 10, nullptr);
    PostMessageA(w, WM_USER, 0, 0);
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_FALSE(IsWindow(w));
    // Destroying the window took its timer with it.
    EXPECT_EQ(kestrane::platform::ActiveTimerCount(), 0);
    EXPECT_FALSE(PostMessageA(w, WM_USER, 0, 0));
    EXPECT_EQ(SetTimer(w, 1, 10, nullptr), 0u);
    HWND later = MakeWindow();
    EXPECT_NE(later, w) << "handles are not reused";
    // Null, small, odd and maximum values are all rejected, not just destroyed handles.
    for (uintptr_t junk : {uintptr_t(0), uintptr_t(1), uintptr_t(0x10011), uintptr_t(12345), UINTPTR_MAX}) {
        EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(junk))) << junk;
    }
}

TEST_F(MessageLoopTest, AClassDeviceContextKeepsItsPenAndPosition) {
    HWND w = MakeWindow(CS_OWNDC);
    ShowWindow(w, SW_SHOW);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HDC dc = GetDC(w);
    SelectObject(dc, red);
    MoveToEx(dc, 3, 4, nullptr);
    ReleaseDC(w, dc);
    HDC again = GetDC(w);
    // CS_OWNDC hands back the same context, which kept its pen and position across ReleaseDC.
    EXPECT_EQ(again, dc);
    POINT p;
    // MoveToEx reports the earlier position (3, 4) in p.
    MoveToEx(again, 0, 0, &p);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);
    LineTo(again, 10, 0);
    // The line now runs from (0, 0) to (10, 0) with the red pen, so its pixel at x 5 reads
    // 0xFF0000.
    EXPECT_EQ(PixelAt(w, 5, 0), 0xFF0000u);
    // A pen still selected is not deleted; once the context's own pen is
    // back, it is.
    EXPECT_FALSE(DeleteObject(red));
    EXPECT_NE(kestrane::gdi::FindObject(red), nullptr);
    SelectObject(again, GetStockObject(BLACK_PEN));
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_EQ(kestrane::gdi::FindObject(red), nullptr);
    ReleaseDC(w, again);
}

TEST_F(MessageLoopTest, AChildDrawsIntoItsParentClippedToItself) {
    HWND parent = MakeWindow();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Child";
    RegisterClassA(&wc);
    HWND child = CreateWindowExA(0, "Child", "", WS_CHILD | WS_VISIBLE, 20, 10, 30, 30, parent, nullptr, nullptr,
                                 nullptr);
    ShowWindow(parent, SW_SHOW);
    HDC dc = GetDC(child);
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    SelectObject(dc, white);
    MoveToEx(dc, -50, 5, nullptr);
    LineTo(dc, 500, 5);
    ReleaseDC(child, dc);
    // The child covers parent columns 20..49 and rows 10..39. Its row 5 is parent row 15, and the
    // line from -50 to 500 is clipped to columns 20..49, leaving 19 and 50 black.
    EXPECT_EQ(PixelAt(parent, 19, 15), 0u);
    EXPECT_EQ(PixelAt(parent, 20, 15), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(parent, 49, 15), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(parent, 50, 15), 0u);
}

}  // namespace
