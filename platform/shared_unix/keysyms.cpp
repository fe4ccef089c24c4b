/*
 * Maps a keysym to a Windows virtual-key code: letters, digits and F1..F12 are worked out by
 * offset from the start of their ranges, other keys are found by a linear scan of a small table,
 * and anything else gets kUnnamedVirtualKey.
 */
#include "shared_unix/keysyms.h"

namespace kestrane::platform {

namespace {

// Keysym values from the X protocol's keysym encoding (keysymdef.h), the
// same numbers xkbcommon uses: only those the table needs.
constexpr uint32_t kKeysymSpace = 0x0020;
constexpr uint32_t kKeysym0 = 0x0030, kKeysym9 = 0x0039;
constexpr uint32_t kKeysymUpperA = 0x0041, kKeysymUpperZ = 0x005a;
constexpr uint32_t kKeysymLowerA = 0x0061, kKeysymLowerZ = 0x007a;
// Shift+Tab arrives as this keysym, and the table below maps it to VK_TAB like plain Tab.
constexpr uint32_t kKeysymIsoLeftTab = 0xfe20;
constexpr uint32_t kKeysymBackSpace = 0xff08, kKeysymTab = 0xff09, kKeysymReturn = 0xff0d;
constexpr uint32_t kKeysymEscape = 0xff1b;
constexpr uint32_t kKeysymHome = 0xff50, kKeysymLeft = 0xff51, kKeysymUp = 0xff52, kKeysymRight = 0xff53;
constexpr uint32_t kKeysymDown = 0xff54, kKeysymPrior = 0xff55, kKeysymNext = 0xff56, kKeysymEnd = 0xff57;
constexpr uint32_t kKeysymKeypadEnter = 0xff8d;
constexpr uint32_t kKeysymF1 = 0xffbe, kKeysymF12 = 0xffc9;
constexpr uint32_t kKeysymShiftL = 0xffe1, kKeysymShiftR = 0xffe2;
constexpr uint32_t kKeysymControlL = 0xffe3, kKeysymControlR = 0xffe4;
constexpr uint32_t kKeysymAltL = 0xffe9, kKeysymAltR = 0xffea;

struct KeyName {
    uint32_t keysym;
    WPARAM virtualKey;
};

// Several keysyms share one virtual key here: both Shift keys give VK_SHIFT and keypad Enter gives
// VK_RETURN. Each keysym appears once, so the order of entries does not change the result.
constexpr KeyName kNamedKeys[] = {
    {kKeysymBackSpace, VK_BACK},      {kKeysymTab, VK_TAB},         {kKeysymIsoLeftTab, VK_TAB},
    {kKeysymReturn, VK_RETURN},       {kKeysymKeypadEnter, VK_RETURN},
    {kKeysymShiftL, VK_SHIFT},        {kKeysymShiftR, VK_SHIFT},
    {kKeysymControlL, VK_CONTROL},    {kKeysymControlR, VK_CONTROL},
    {kKeysymAltL, VK_MENU},           {kKeysymAltR, VK_MENU},
    {kKeysymEscape, VK_ESCAPE},       {kKeysymSpace, VK_SPACE},
    {kKeysymPrior, VK_PRIOR},         {kKeysymNext, VK_NEXT},
    {kKeysymEnd, VK_END},             {kKeysymHome, VK_HOME},
    {kKeysymLeft, VK_LEFT},           {kKeysymUp, VK_UP},
    {kKeysymRight, VK_RIGHT},         {kKeysymDown, VK_DOWN},
};

}  // namespace

WPARAM VirtualKeyFromKeysym(uint32_t keysym) {
    // Virtual keys of letters and digits are their upper-case characters.
    if (keysym >= kKeysymLowerA && keysym <= kKeysymLowerZ) return WPARAM('A' + (keysym - kKeysymLowerA));
    // Upper-case keysyms land on the same codes as lower-case ones: both 0x61 and 0x41 give 'A'.
    if (keysym >= kKeysymUpperA && keysym <= kKeysymUpperZ) return WPARAM('A' + (keysym - kKeysymUpperA));
    if (keysym >= kKeysym0 && keysym <= kKeysym9) return WPARAM('0' + (keysym - kKeysym0));
    // The keysyms and VK_F1..VK_F12 both run in order, so 0xffc0 (F3) gives VK_F1 + 2.
    if (keysym >= kKeysymF1 && keysym <= kKeysymF12) return WPARAM(VK_F1 + (keysym - kKeysymF1));
    for (const KeyName& key : kNamedKeys) {
        if (key.keysym == keysym) return key.virtualKey;
    }
    // Keysyms outside every range and missing from the table, such as punctuation, end here.
    return kUnnamedVirtualKey;
}

}  // namespace kestrane::platform
