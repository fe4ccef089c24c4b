// The message queue and loop. Messages come out in the order Windows gives
// them: posted messages, then WM_QUIT, then WM_PAINT, then due timers. When
// nothing is ready the loop hands the wait to the backend with the next
// timer's due time: a real display sleeps until then or until input
// arrives, the headless display moves its virtual clock straight there.
#include "core/message_queue.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "core/backend.h"
#include "core/diagnostics.h"
#include "core/input.h"
#include "core/trace.h"
#include "core/window.h"

namespace kestrane::platform {
namespace {

struct Timer {
    HWND window;
    UINT_PTR id;
    UINT period;
    uint64_t due;
    TIMERPROC proc;
};

struct Queue {
    std::deque<MSG> posted;
    bool quit = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    uint64_t postedCount = 0;  // messages and quits posted so far
};

Queue& QueueAndTimers() {
    static auto* queue = new Queue();
    return *queue;
}

bool IsSelfOrDescendant(HWND candidate, HWND ancestor) {
    for (WindowRecord* w = FindWindowRecord(candidate); w; w = w->parent) {
        if (w->handle == ancestor) return true;
    }
    return false;
}

bool Matches(HWND window, UINT message, HWND filterWindow, UINT filterMin, UINT filterMax) {
    if (filterWindow && !IsSelfOrDescendant(window, filterWindow)) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return message >= filterMin && message <= filterMax;
}

void Stamp(MSG& msg, uint64_t now) {
    msg.time = DWORD(now);
    msg.pt = POINT{0, 0};
}

// Take the next message that is ready, without waiting.
bool Take(MSG& out, HWND filterWindow, UINT filterMin, UINT filterMax, bool remove) {
    Queue& q = QueueAndTimers();
    const uint64_t now = CurrentBackend().NowMs();
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (!Matches(it->hwnd, it->message, filterWindow, filterMin, filterMax)) continue;
        out = *it;
        if (remove) {
            q.posted.erase(it);
            TrackKeyState(out);
        }
        return true;
    }
    if (q.quit) {
        out = MSG{};
        out.message = WM_QUIT;
        out.wParam = WPARAM(q.quitCode);
        Stamp(out, now);
        if (remove) q.quit = false;
        return true;
    }
    for (WindowRecord* w : AllWindows()) {
        if (!w->needsPaint || !w->visible) continue;
        if (!Matches(w->handle, WM_PAINT, filterWindow, filterMin, filterMax)) continue;
        out = MSG{};
        out.hwnd = w->handle;
        out.message = WM_PAINT;
        Stamp(out, now);
        return true;
    }
    Timer* due = nullptr;
    for (Timer& t : q.timers) {
        if (t.due > now || !Matches(t.window, WM_TIMER, filterWindow, filterMin, filterMax)) continue;
        if (!due || t.due < due->due) due = &t;
    }
    if (due) {
        out = MSG{};
        out.hwnd = due->window;
        out.message = WM_TIMER;
        out.wParam = due->id;
        out.lParam = reinterpret_cast<LPARAM>(due->proc);
        Stamp(out, now);
        if (remove) {
            // The schedule stays on its grid: ticks come at the times the
            // timer was set for, whatever the delays in between, and a tick
            // held up for a moment comes late rather than never. After a
            // long stall (a suspended machine) the missed ticks are dropped
            // instead of arriving in one long burst.
            constexpr uint64_t kLongestCatchUpMs = 1000;
            due->due += due->period;
            if (due->due + kLongestCatchUpMs <= now) {
                due->due += ((now - due->due) / due->period + 1) * due->period;
            }
        }
        return true;
    }
    return false;
}

}  // namespace

uint64_t NextTimerDue() {
    uint64_t next = kNoDeadline;
    for (const Timer& t : QueueAndTimers().timers) next = std::min(next, t.due);
    return next;
}

uint64_t PostedMessageCount() { return QueueAndTimers().postedCount; }

int ActiveTimerCount() { return int(QueueAndTimers().timers.size()); }

void ResetQueue() { QueueAndTimers() = Queue(); }

void RemoveWindowMessagesAndTimers(HWND window) {
    Queue& q = QueueAndTimers();
    q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return t.window == window; }),
                   q.timers.end());
    q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(), [&](const MSG& m) { return m.hwnd == window; }),
                   q.posted.end());
}

}  // namespace kestrane::platform

using kestrane::platform::CurrentBackend;
using kestrane::platform::FindWindowRecord;
using kestrane::platform::QueueAndTimers;

BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
    if (!msg) return -1;
    for (;;) {
        if (kestrane::platform::Take(*msg, window, filterMin, filterMax, true)) return msg->message != WM_QUIT;
        CurrentBackend().Flush();
        CurrentBackend().Wait(kestrane::platform::NextTimerDue());
    }
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage) {
    if (!msg) return FALSE;
    bool remove = (removeMessage & PM_REMOVE) != 0;
    if (kestrane::platform::Take(*msg, window, filterMin, filterMax, remove)) return TRUE;
    // Let the backend hand over input that has arrived, without sleeping.
    CurrentBackend().Flush();
    CurrentBackend().Wait(CurrentBackend().NowMs());
    return kestrane::platform::Take(*msg, window, filterMin, filterMax, remove);
}

BOOL WINAPI TranslateMessage(const MSG*) {
    // Character messages are not part of the subset's input; key downs
    // reach the window as they are.
    return FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        // Only call a procedure that still belongs to a running timer.
        for (const auto& t : QueueAndTimers().timers) {
            if (t.window == msg->hwnd && t.id == msg->wParam && t.proc == proc) {
                proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
                return 0;
            }
        }
        return 0;
    }
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    kestrane::platform::WindowRecord* w = FindWindowRecord(window);
    if (!w || !w->proc) return 0;
    return w->proc(window, message, wParam, lParam);
}

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window && !FindWindowRecord(window)) return FALSE;
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    kestrane::platform::Stamp(msg, CurrentBackend().NowMs());
    QueueAndTimers().posted.push_back(msg);
    ++QueueAndTimers().postedCount;
    return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
    QueueAndTimers().quit = true;
    QueueAndTimers().quitCode = exitCode;
    ++QueueAndTimers().postedCount;
}

UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (!window) kestrane::platform::Unsupported("SetTimer", "timers without a window");
    if (!FindWindowRecord(window)) return 0;
    kestrane::platform::TraceSetTimer(id, elapse);
    // A zero period would make the loop spin; the shortest tick is 1 ms.
    UINT period = elapse == 0 ? 1 : elapse;
    uint64_t due = CurrentBackend().NowMs() + period;
    for (auto& t : QueueAndTimers().timers) {
        if (t.window == window && t.id == id) {
            t.period = period;
            t.due = due;
            t.proc = proc;
            return id ? id : 1;
        }
    }
    QueueAndTimers().timers.push_back({window, id, period, due, proc});
    return id ? id : 1;
}

BOOL WINAPI KillTimer(HWND window, UINT_PTR id) {
    kestrane::platform::TraceKillTimer(id);
    auto& timers = QueueAndTimers().timers;
    for (auto it = timers.begin(); it != timers.end(); ++it) {
        if (it->window == window && it->id == id) {
            timers.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}
