/*
 * Keeps one global Settings record: LoadSaverStrings fills in its file names and help text, and
 * ReadSettings and WriteSettings use the ini name it loaded, so it must run first.
 */
#include "settings/settings_store.h"

#include <cstdio>

#include "host/screen_saver.h"
#include "resources/resource.h"

Settings settings = {SPEED_DEFAULT, {}, {}, {}};

namespace {
const char SPEED_KEY[] = "Speed";
const char NO_SECTION[] = "";
}  // namespace

void LoadSaverStrings() {
    LoadStringA(hMainInstance, IDS_INI_FILE, settings.iniFileName, INI_FILE_NAME_CAPACITY);
    LoadStringA(hMainInstance, IDS_HELP_FILE, settings.helpFileName, HELP_FILE_NAME_CAPACITY);
    LoadStringA(hMainInstance, IDS_HELP_FAILED, settings.helpFailedText, HELP_FAILED_TEXT_CAPACITY);
}

void ReadSettings() {
    UINT value = GetPrivateProfileIntA(NO_SECTION, SPEED_KEY, SPEED_DEFAULT, settings.iniFileName);
    // Only the low 16 bits are kept, so a stored 65562 reads as 26.
    settings.speed = uint16_t(value & 0xFFFFu);
}

BOOL WriteSettings() {
    // A 16-bit value has at most five digits, so eight bytes hold it and its terminator.
    char text[8];
    std::snprintf(text, sizeof text, "%u", unsigned(settings.speed));
    return WritePrivateProfileStringA(NO_SECTION, SPEED_KEY, text, settings.iniFileName);
}
