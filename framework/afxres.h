// Resource ids that the framework itself uses. The executable and every
// language module carry these strings under the same ids.
#pragma once
#include "framework/afx_types.h"

inline constexpr UINT AFX_IDS_APP_TITLE = 0xE000;  // 57344, the application title
inline constexpr UINT ID_APP_EXIT = 0xE141;        // 57665, the File menu's exit command

inline constexpr UINT AFX_IDP_FAILED_TO_CREATE_DOC = 0xF104;  // 61700
inline constexpr UINT AFX_IDP_INTERNAL_FAILURE = 0xF108;      // 61704
inline constexpr UINT AFX_IDP_FAILED_MEMORY_ALLOC = 0xF10A;   // 61706
