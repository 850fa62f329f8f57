#pragma once

// Resource and control identifiers shared by the code and the resource scripts.
// Plain #defines: windres reads this file too.

// Dialog templates
#define IDD_PROGRESS 1020
#define IDD_PASSPHRASE 103             // rich edit passphrase field
#define IDD_PASSPHRASE_PLAIN_EDIT 104  // plain edit passphrase field (Windows 95)

// Icons
#define IDI_NOTICE 103
#define IDI_APPLICATION_ICON 1

// Progress dialog controls
#define IDC_PROGRESS_ITEM_LINE 1041
#define IDC_PROGRESS_FOLDER_LINE 1012
#define IDC_PROGRESS_BAR 1010

// Passphrase dialog controls
#define IDC_PASSPHRASE_PROMPT 1029
#define IDC_PASSPHRASE_FIELD 1239
#define IDC_HIDE_TYPING 1021
#define IDC_CAPS_LOCK_NOTE 1003
#define IDC_OUTPUT_DIRECTORY 2252
#define IDC_BROWSE 2003

// String table
#define IDS_FILE_FILTER 5043            // "All Files (*.*)@*.*@@"
#define IDS_ENTER_PASSPHRASE 5077       // prompt when the passphrase dialog opens
#define IDS_SELECT_OTHER_FILENAME 5078  // title of the collision Save-As dialog
#define IDS_ZEM_ERROR 5082              // caption of the archive location failures
#define IDS_NOT_VALID_ARCHIVE 5083
#define IDS_WRONG_PASSPHRASE 5085
#define IDS_CHOOSE_OUTPUT_DIRECTORY 5088
#define IDS_CANNOT_OPEN_FOR_READING 5089
#define IDS_DECODER_WITHOUT_SUFFIX 5090
