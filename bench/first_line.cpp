// How soon a saver started on the root window has its first picture and its
// first line on the screen. The root window is made black, the program is
// started, and the server's damage reports on the root window are watched:
// the first report is the first picture (the saver's black screen), the
// first report whose pixels are not all black is the first line. Times are
// from just before the program is started, on the monotonic clock.
//
//   first_line [--runs N] [--timeout MS] -- PROGRAM [ARGUMENT...]
//     runs     how many starts, one after the other (default 10)
//     timeout  how long to wait for a line on each start (default 5000 ms)
//
// One line per start ("run 3: first picture 12.4 ms, first line 101.9 ms"),
// then the least, the median and the greatest of each. A line that is late
// because the probe was still reading an earlier picture makes the figure
// larger, never smaller.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Probe {
    Display* display = nullptr;
    Window root = 0;
    int damageEvent = 0;
    Damage damage = 0;
    // The whole root window's pixels land in one shared segment, so a
    // picture of the screen is a copy in the server, not a trip over the
    // socket.
    XShmSegmentInfo segment{};
    char* pixels = nullptr;
};

bool Open(Probe* s) {
    s->display = XOpenDisplay(nullptr);
    if (!s->display) {
        std::fprintf(stderr, "first_line: cannot open the display\n");
        return false;
    }
    int error;
    if (!XDamageQueryExtension(s->display, &s->damageEvent, &error) || !XShmQueryExtension(s->display)) {
        std::fprintf(stderr, "first_line: the server lacks DAMAGE or MIT-SHM\n");
        return false;
    }
    s->root = DefaultRootWindow(s->display);
    const int screen = DefaultScreen(s->display);
    if (DefaultDepth(s->display, screen) < 24) {
        std::fprintf(stderr, "first_line: needs a 24- or 32-bit screen\n");
        return false;
    }
    const size_t bytes = size_t(DisplayWidth(s->display, screen)) * DisplayHeight(s->display, screen) * 4;
    s->segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (s->segment.shmid < 0) return false;
    s->pixels = s->segment.shmaddr = static_cast<char*>(shmat(s->segment.shmid, nullptr, 0));
    shmctl(s->segment.shmid, IPC_RMID, nullptr);
    if (s->pixels == reinterpret_cast<char*>(-1)) return false;
    s->segment.readOnly = False;
    XShmAttach(s->display, &s->segment);
    s->damage = XDamageCreate(s->display, s->root, XDamageReportRawRectangles);
    XSync(s->display, False);
    return true;
}

// True when any pixel of the rectangle is not black.
bool AnyLit(Probe& s, const XRectangle& r) {
    const int screen = DefaultScreen(s.display);
    XImage* image = XShmCreateImage(s.display, DefaultVisual(s.display, screen), unsigned(DefaultDepth(s.display, screen)),
                                    ZPixmap, s.pixels, &s.segment, r.width, r.height);
    if (!image) return false;
    bool lit = false;
    if (XShmGetImage(s.display, s.root, image, r.x, r.y, AllPlanes)) {
        const unsigned long mask = image->red_mask | image->green_mask | image->blue_mask;
        for (int y = 0; y < r.height && !lit; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(s.pixels + size_t(y) * image->bytes_per_line);
            for (int x = 0; x < r.width; ++x) {
                if (row[x] & mask) {
                    lit = true;
                    break;
                }
            }
        }
    }
    XDestroyImage(image);
    return lit;
}

// Blackens the root window and forgets the damage that made.
void Blacken(Probe& s) {
    const int screen = DefaultScreen(s.display);
    XSetWindowBackground(s.display, s.root, BlackPixel(s.display, screen));
    XClearWindow(s.display, s.root);
    XSync(s.display, False);
    XDamageSubtract(s.display, s.damage, None, None);
    XSync(s.display, True);
}

struct Start {
    double firstPicture = -1;
    double firstLine = -1;
};

bool RunOnce(Probe& s, char** command, double timeoutMs, Start* result) {
    Blacken(s);
    const double t0 = NowMs();
    // posix_spawn rather than fork: the probe's own page tables are not
    // copied first, so the time is the program's.
    pid_t child;
    if (posix_spawnp(&child, command[0], nullptr, nullptr, command, environ) != 0) {
        std::perror(command[0]);
        return false;
    }
    bool ended = false;
    while (result->firstLine < 0) {
        const double left = t0 + timeoutMs - NowMs();
        if (left <= 0) break;
        if (!XPending(s.display)) {
            pollfd fd{ConnectionNumber(s.display), POLLIN, 0};
            poll(&fd, 1, int(left) + 1);
            if (!XPending(s.display)) {
                if (waitpid(child, nullptr, WNOHANG) == child) {
                    ended = true;
                    break;
                }
                continue;
            }
        }
        // Everything that has arrived, as one batch: its bounding box is
        // read in one go.
        const double arrived = NowMs() - t0;
        int left0 = INT_MAX, top0 = INT32_MAX, right0 = INT_MIN, bottom0 = INT32_MIN;
        while (XPending(s.display)) {
            XEvent event;
            XNextEvent(s.display, &event);
            if (event.type != s.damageEvent + XDamageNotify) continue;
            const XRectangle& a = reinterpret_cast<XDamageNotifyEvent&>(event).area;
            left0 = std::min(left0, int(a.x));
            top0 = std::min(top0, int(a.y));
            right0 = std::max(right0, a.x + int(a.width));
            bottom0 = std::max(bottom0, a.y + int(a.height));
        }
        if (left0 >= right0 || top0 >= bottom0) continue;
        if (result->firstPicture < 0) result->firstPicture = arrived;
        const XRectangle box{short(left0), short(top0), (unsigned short)(right0 - left0),
                             (unsigned short)(bottom0 - top0)};
        if (AnyLit(s, box)) result->firstLine = arrived;
    }
    if (!ended) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }
    if (result->firstLine < 0) {
        std::fprintf(stderr, "first_line: %s\n", ended ? "the program ended before it drew a line"
                                                        : "no line within the time allowed");
        return false;
    }
    return true;
}

void Summary(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%-14s least %7.1f ms  median %7.1f ms  greatest %7.1f ms\n", what, values.front(),
                values[values.size() / 2], values.back());
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 10;
    double timeoutMs = 5000;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
            timeoutMs = std::atof(argv[++i]);
        } else {
            i = argc;
        }
    }
    if (i + 1 >= argc || runs < 1 || !(timeoutMs > 0)) {
        std::fprintf(stderr, "usage: first_line [--runs N] [--timeout MS] -- PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    char** command = argv + i + 1;
    Probe probe;
    if (!Open(&probe)) return 1;
    std::vector<double> pictures, lines;
    for (int run = 1; run <= runs; ++run) {
        Start start;
        if (!RunOnce(probe, command, timeoutMs, &start)) return 1;
        std::printf("run %d: first picture %.1f ms, first line %.1f ms\n", run, start.firstPicture, start.firstLine);
        pictures.push_back(start.firstPicture);
        lines.push_back(start.firstLine);
    }
    Summary("first picture", pictures);
    Summary("first line", lines);
    return 0;
}
