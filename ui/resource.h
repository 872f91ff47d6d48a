#pragma once

// Identifiers of the program's resources, commands and controls.

// Main window: menu, menu bar, accelerators, document strings, icon.
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDB_BUS = 130;

// Dialog templates.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_ABOUTBOX_WIDE = 200;
inline constexpr int IDD_DLGBUSPATH = 201;
inline constexpr int IDD_DLGCITY = 202;
inline constexpr int IDD_DLGFINDBUSPATH = 102;
// The pictures: a trip, a route, the map.
inline constexpr int IDD_TRIPPICTURE = 203;
inline constexpr int IDD_ROUTEPICTURE = 204;
inline constexpr int IDD_MAP = 205;

// Commands.
inline constexpr int ID_FINDBUSPATH = 32772;
inline constexpr int ID_CITY = 32773;
inline constexpr int ID_BUSPATH = 32775;
inline constexpr int IDM_EXIT = 32777;
inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int IDM_MENU = 402;

// Strings.
inline constexpr int IDS_NEW = 301;
inline constexpr int IDS_MENU = 302;
inline constexpr int AFX_IDS_APP_TITLE = 57344;

// About box.
inline constexpr int IDC_ABOUT_ICON = 201;
inline constexpr int IDC_ABOUT_TEXT = 202;

// Find-trip dialog.
inline constexpr int IDC_COMBO_START = 1000;
inline constexpr int IDC_COMBO_END = 1001;
inline constexpr int IDC_BUTTON_FIND = 1002;
inline constexpr int IDC_EDIT_RESULT = 1003;
inline constexpr int IDC_STATIC_START_ROUTES = 1006;
inline constexpr int IDC_STATIC_END_ROUTES = 1007;
inline constexpr int IDC_CHECK_TWO_ROUTES = 1008;
inline constexpr int IDC_LABEL_START = 1011;
inline constexpr int IDC_LABEL_END = 1012;
inline constexpr int IDC_LABEL_START_ROUTES = 1013;
inline constexpr int IDC_LABEL_END_ROUTES = 1014;
inline constexpr int IDC_CHECK_SUGGEST = 1015;    // the journey planner's options with every answer
inline constexpr int IDC_BUTTON_VIEW_TRIP = 1021; // the answer's trips as pictures

// Route list dialog.
inline constexpr int IDC_COMBO_ROUTE = 1004;
inline constexpr int IDC_STATIC_ROUTE_TEXT = 1005;
inline constexpr int IDC_BUTTON_ROUTE_PICTURE = 1020; // the chosen route as a picture

// City choice dialog.
inline constexpr int IDC_COMBO_CITY = 1010;
