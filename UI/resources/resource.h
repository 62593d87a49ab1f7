// Resource ids of the printer-interface library's own resources. The library's string table
// holds the names it uses in the per-machine settings file KELV.INI (section and key names are
// never literals in the code) and the version texts of the About page; every other
// user-interface text comes from the string resource library of the user's language.
//
// This header is read by the resource compiler as well as by the C++ code: #define lines only.
#pragma once

// Sections and keys of KELV.INI other than the paper lists.
#define IDS_INI_WATERMARK_SECTION        2038  // "Watermark"
#define IDS_INI_FONT_SUBST_SUFFIX        2041  // "TrueType Substitutions"
#define IDS_INI_OVERLAY_SECTION          2044  // "Defined Overlay"
#define IDS_INI_CUSTOM_COLORS_SECTION    2045  // "Custom Colors"
#define IDS_INI_MEDIA_CUSTOM_SECTION     2058  // "MediaTypeCustom"
#define IDS_INI_SHOW_CUSTOM_MEDIA        2060  // "ShowCustomMediaType"
#define IDS_INI_SHOW_SPECIAL1            2061  // "ShowSpecial1"
#define IDS_INI_SHOW_SPECIAL2            2062  // "ShowSpecial2"

// Version texts of the About page.
#define IDS_DRIVER_VERSION               2100
#define IDS_DRIVER_COPYRIGHT             2101

// The settings file and its user-defined paper section.
#define IDS_INI_FILE_NAME                2102  // "KELV.INI"
#define IDS_INI_USER_PAPER_SECTION       2103  // "UserDefPaper"
#define IDS_INI_USER_PAPER_COUNT         2105  // "numDefine"
#define IDS_INI_USER_PAPER_IDS           2106  // "PaperEntry"
#define IDS_INI_USER_PAPER_KEY           2107  // "Paper%d"
#define IDS_INI_USER_PAPER_UPDATE        2112  // "UpdateNo"

// The user long-paper section.
#define IDS_INI_LONG_PAPER_SECTION       2130  // "UserDefLong"
#define IDS_INI_LONG_PAPER_COUNT         2131  // "numDefine"
#define IDS_INI_LONG_PAPER_IDS           2132  // "PaperEntry"
#define IDS_INI_LONG_PAPER_KEY           2133  // "Paper%d"
#define IDS_INI_LONG_PAPER_UPDATE        2134  // "UpdateNo"
