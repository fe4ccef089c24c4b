// The top of the subset. The layers call only downward, so what an upper
// layer adds to the window side below it (the drawing layer's brush fill
// for erasing backgrounds, the dialog layer's look of window frames) is
// handed over here, before main: this file is linked whole into every
// program on the subset (platform/CMakeLists.txt).
#include "subset/subset.h"

#include "core/input.h"
#include "core/message_queue.h"
#include "core/window.h"
#include "dialog/classic_look.h"
#include "gdi/drawing.h"
#include "gdi/objects.h"

namespace kestrane::platform {
namespace {

struct StartUp {
    StartUp() {
        gdi::StartDrawingLayer();
        dialog::StartClassicLook();
    }
};

const StartUp startUp;

}  // namespace

void ResetPlatform() {
    // Windows first: their device contexts let go of the pens and brushes
    // they selected, which then go.
    ResetWindows();
    ResetQueue();
    ResetInput();
    gdi::ResetObjects();
}

}  // namespace kestrane::platform
