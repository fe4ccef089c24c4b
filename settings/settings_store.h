// The stored speed and the resource texts that go with it.
#ifndef KESTRANE_SETTINGS_SETTINGS_STORE_H
#define KESTRANE_SETTINGS_SETTINGS_STORE_H

#include <windows.h>

#include <cstdint>

constexpr uint16_t SPEED_MIN = 10;
constexpr uint16_t SPEED_MAX = 30;
constexpr uint16_t SPEED_DEFAULT = 26;

constexpr int INI_FILE_NAME_CAPACITY = 13;
constexpr int HELP_FILE_NAME_CAPACITY = 13;
constexpr int HELP_FAILED_TEXT_CAPACITY = 255;

struct Settings {
    uint16_t speed;  // as stored, cut to 16 bits; not limited to SPEED_MIN..SPEED_MAX
    char iniFileName[INI_FILE_NAME_CAPACITY];
    char helpFileName[HELP_FILE_NAME_CAPACITY];
    char helpFailedText[HELP_FAILED_TEXT_CAPACITY];
};

extern Settings settings;

// Loads the file names and the help failure text from the string table.
void LoadSaverStrings();
// Reads "Speed" from the section with the empty name; SPEED_DEFAULT when
// there is none.
void ReadSettings();
// Stores the speed as decimal text; FALSE when the file could not be written.
BOOL WriteSettings();

#endif
