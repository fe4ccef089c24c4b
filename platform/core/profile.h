// Private profile files ("control.ini") behind GetPrivateProfileIntA,
// GetPrivateProfileStringA and WritePrivateProfileStringA: where a file
// lives, and overrides for one run. The text inside the file, and its
// format, is profile_text.h's.
#ifndef KESTRANE_PLATFORM_PROFILE_H
#define KESTRANE_PLATFORM_PROFILE_H

#include <string>

namespace kestrane::platform {

// Where bare file names live from now on. nullptr (or "") goes back to the
// default. The headless renderer points this at a private temporary folder
// so that a run never writes the user's settings.
void SetProfileDirectory(const char* directory);

// For this run only, reads of `key` in `section` of `fileName` give `value`
// whatever the file holds; writes still go to the file. A null fileName
// drops every override. (A command-line option that overrides a stored
// setting for one run.)
void OverrideProfileValue(const char* fileName, const char* section, const char* key, const char* value);

// The file a profile call with this name reads and writes. A name with a '/'
// is used as it is. A bare name lives in the profile directory: the one set
// with SetProfileDirectory, else $XDG_CONFIG_HOME/kestrane when
// XDG_CONFIG_HOME is set and absolute, else $HOME/.config/kestrane (HOME
// from the environment, else the password database). Returns "" when there
// is no home to be found: reads then give the default and writes fail.
std::string ProfilePath(const char* fileName);

}  // namespace kestrane::platform

#endif
