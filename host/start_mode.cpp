/*
 * Turns a screen-saver command line into a StartRequest. It skips leading blanks, dashes and
 * slashes, lower-cases the first letter left and maps it to a mode. For preview and password
 * requests it also reads a decimal handle right after that letter.
 */
#include "host/start_mode.h"

#include <cstdint>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Decimal digits after optional blanks. A number that does not fit a
// handle gives 0, which names no window.
uintptr_t ReadHandle(const char* p) {
    while (IsBlank(*p)) ++p;
    uintptr_t value = 0;
    bool overflow = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        unsigned digit = unsigned(*p - '0');
        // value * 10 + digit exceeds UINTPTR_MAX exactly when value > (UINTPTR_MAX - digit) / 10.
        // The loop still eats the remaining digits, and the wrapped value is dropped.
        if (value > (UINTPTR_MAX - digit) / 10) overflow = true;
        value = value * 10 + digit;
    }
    return overflow ? 0 : value;
}

}  // namespace

StartRequest ParseStartMode(const char* commandLine) {
    StartRequest request;
    // A null command line reads as empty, giving Configure with no owner.
    const char* p = commandLine ? commandLine : "";
    while (IsBlank(*p) || *p == '-' || *p == '/') ++p;
    // After the skipped prefix, "-/-S" yields 'S', lowered to 's'.
    char letter = *p;
    if (letter >= 'A' && letter <= 'Z') letter = char(letter - 'A' + 'a');
    switch (letter) {
        case '\0':
            request.mode = StartMode::Configure;
            break;
        case 'c':
            request.mode = StartMode::Configure;
            request.ownedByForeground = true;
            break;
        case 's':
            request.mode = StartMode::Saver;
            break;
        case 'p':
        case 'l':
            request.mode = StartMode::Preview;
            // Reading starts just after the letter, so "/p123" and "/P 123" both give 123, while
            // "/preview 5" gives 0 because 'r' ends the digits at once.
            request.window = ReadHandle(p + 1);
            break;
        case 'a':
            request.mode = StartMode::ChangePassword;
            request.window = ReadHandle(p + 1);
            break;
        default:
            request.mode = StartMode::None;
            break;
    }
    return request;
}
