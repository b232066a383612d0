// Command ids the accelerator table sends to the view, and the message ids.
#pragma once

#define ID_KEY_UP 32768
#define ID_KEY_DOWN 32769
#define ID_KEY_PAGEUP 32770
#define ID_KEY_PAGEDOWN 32771
#define ID_KEY_CTRL_PAGEDOWN 32772
#define ID_KEY_CTRL_PAGEUP 32773
#define ID_KEY_LEFT 32774
#define ID_KEY_RIGHT 32775
#define ID_KEY_CTRL_LEFT 32776
#define ID_KEY_CTRL_RIGHT 32777
#define ID_KEY_ESCAPE 32778
#define ID_KEY_HOME 32779
#define ID_KEY_END 32780

#define IDR_MAINFRAME 104
#define IDS_NEED_FILENAME 100
#define IDS_FILE_NOT_FOUND 101
#define IDS_MAX_LINES_OVERFLOW 102
#define IDS_OUT_OF_MEMORY 103

// Input that arrives through a spool (standard input, compressed files).
#define IDS_INPUT_DAMAGED 105
#define IDS_INPUT_CUT_SHORT 106
#define IDS_SPOOL_FULL 107
#define IDS_SPOOL_LIMIT 108
#define IDS_INPUT_READ_FAILED 109
#define IDS_SPOOL_CANNOT_START 110
