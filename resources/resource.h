// Resource identifiers, shared by kestrane.rc and the program's C++ code.
// Plain #defines only: the resource compiler reads this file too.
#ifndef KESTRANE_RESOURCE_H
#define KESTRANE_RESOURCE_H

// String table.
#define IDS_INI_FILE 1001
#define IDS_HELP_FAILED 1008
#define IDS_HELP_FILE 1009

// Icon.
#define IDI_SAVER 100

// Dialog templates. The About box is named, not numbered: its template is "ABOUT".
#define DLG_SETTINGS 2003

// Controls of the settings dialog.
#define IDC_SPEED_GROUP 101
#define IDC_SLOW_LABEL 103
#define IDC_FAST_LABEL 104
#define IDC_SAVER_ICON 107
#define IDC_SPEED_SCROLLBAR 111
#define IDC_ABOUT 1000

#endif
