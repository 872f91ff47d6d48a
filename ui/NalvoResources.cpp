// The program's resource tables: what its windows are made of and every text they show.

#include "ui/NalvoResources.h"

#include "platform/Application.h"
#include "platform/Wnd.h" // IDC_STATIC
#include "ui/resource.h"

#include <map>

namespace {

using namespace platform;

using style::AutoVScroll;
using style::Border;
using style::DefPushButton;
using style::Group;
using style::Multiline;
using style::ReadOnly;
using style::Sort;
using style::TabStop;
using style::Visible;
using style::VScroll;

std::vector<DialogTemplate> MakeDialogs() {
    const ControlTemplate aboutIcon{IDC_ABOUT_ICON, ControlKind::Icon, u"128", Visible,
                                    QRect(12, 12, 21, 20)};
    return {
        {IDD_ABOUTBOX,
         u"About Nalvo",
         8,
         {aboutIcon,
          {IDC_ABOUT_TEXT, ControlKind::Static, u"Nalvo Version 1.0", Visible,
           QRect(12, 36, 70, 8)}}},
        {IDD_ABOUTBOX_WIDE,
         u"About Nalvo",
         8,
         {aboutIcon,
          {IDC_ABOUT_TEXT, ControlKind::Static, u"Nalvo Version 1.0", Visible,
           QRect(48, 12, 66, 8)}}},
        {IDD_DLGBUSPATH,
         u"Lộ trình xe BUS",
         8,
         {{IDC_STATIC, ControlKind::Static, u"Tuyến", Visible, QRect(7, 7, 29, 8)},
          // The user picks a route, or types its number to jump to it.
          {IDC_COMBO_ROUTE, ControlKind::FindComboBox, u"Gõ số tuyến…", Visible | VScroll | TabStop,
           QRect(38, 6, 80, 103)},
          // The chosen route drawn as a line with the routes of its stops.
          {IDC_BUTTON_ROUTE_PICTURE, ControlKind::PushButton, u"Sơ đồ", Visible | TabStop,
           QRect(121, 5, 28, 14)},
          // Scrolls, so that every stop of a long route can be read.
          {IDC_STATIC_ROUTE_TEXT, ControlKind::Static, u"Static",
           Visible | Border | VScroll | TabStop, QRect(7, 26, 142, 144)}}},
        {IDD_DLGCITY,
         u"Thành phố",
         8,
         {{IDC_STATIC, ControlKind::Static, u"Thành phố", Visible | Group, QRect(7, 8, 35, 8)},
          {IDC_COMBO_CITY, ControlKind::ComboBox, u"", Visible | Sort | VScroll | TabStop,
           QRect(48, 6, 101, 103)}}},
        {IDD_DLGFINDBUSPATH,
         u"Tìm lộ trình xe BUS",
         8,
         {{IDC_LABEL_START, ControlKind::Static, u"Điểm đi", Visible | Group, QRect(7, 6, 38, 8)},
          {IDC_LABEL_END, ControlKind::Static, u"Điểm đến", Visible | Group, QRect(7, 37, 38, 8)},
          // The user picks a stop, or types a few letters of its name and chooses a match.
          {IDC_COMBO_START, ControlKind::FindComboBox, u"Gõ tên điểm dừng…",
           Visible | VScroll | TabStop, QRect(46, 6, 103, 103)},
          {IDC_COMBO_END, ControlKind::FindComboBox, u"Gõ tên điểm dừng…",
           Visible | VScroll | TabStop, QRect(46, 35, 103, 103)},
          // Enter in the dialog searches; the caption's OK ends it.
          {IDC_BUTTON_FIND, ControlKind::PushButton, u"Tìm", Visible | TabStop | DefPushButton,
           QRect(111, 64, 38, 14)},
          // The trips of the answer drawn, and on the map where the city has one.
          {IDC_BUTTON_VIEW_TRIP, ControlKind::PushButton, u"Xem", Visible | TabStop,
           QRect(70, 64, 38, 14)},
          {IDC_LABEL_START_ROUTES, ControlKind::Static, u"Tuyến", Visible | Group,
           QRect(7, 21, 38, 8)},
          {IDC_STATIC_START_ROUTES, ControlKind::Static, u"Static", Visible | Border | Group,
           QRect(46, 21, 103, 12)},
          {IDC_LABEL_END_ROUTES, ControlKind::Static, u"Tuyến", Visible | Group,
           QRect(7, 51, 35, 8)},
          {IDC_STATIC_END_ROUTES, ControlKind::Static, u"Static", Visible | Border | Group,
           QRect(46, 50, 103, 12)},
          // Asks for the journey planner's options with every answer, not only in place of an
          // empty one.
          {IDC_CHECK_SUGGEST, ControlKind::CheckBox, u"Gợi ý thêm", Visible | TabStop,
           QRect(7, 65, 70, 12)},
          // Never visible: the two-route answer is the one the traveller gets.
          {IDC_CHECK_TWO_ROUTES, ControlKind::CheckBox, u"Đi 2 tuyến", TabStop,
           QRect(7, 67, 62, 10)},
          // The answer is read, not typed: it scrolls and takes no typing.
          {IDC_EDIT_RESULT, ControlKind::Edit, u"",
           Visible | Border | VScroll | TabStop | Multiline | AutoVScroll | ReadOnly,
           QRect(7, 80, 142, 90)}}},
        // The pictures fill their windows below the caption strip: no controls of their own.
        {IDD_TRIPPICTURE, u"Lộ trình", 8, {}},
        {IDD_ROUTEPICTURE, u"Tuyến", 8, {}},
        {IDD_MAP, u"Bản đồ", 8, {}},
    };
}

const std::vector<DialogTemplate>& Dialogs() {
    static const std::vector<DialogTemplate> dialogs = MakeDialogs();
    return dialogs;
}

const std::vector<Menu>& Menus() {
    static const std::vector<Menu> menus = {
        {IDR_MAINFRAME,
         {{u"Menu",
           {{ID_CITY, u"Thành phố"},
            {ID_BUSPATH, u"Danh sách tuyến"},
            {ID_FINDBUSPATH, u"Tìm lộ trình"},
            {IDM_EXIT, u"Thoát"}}}}},
    };
    return menus;
}

const std::vector<MenuBar>& MenuBars() {
    static const std::vector<MenuBar> bars = {
        {IDR_MAINFRAME,
         IDR_MAINFRAME,
         {{ID_FILE_NEW, IDS_NEW, false, -1}, {IDM_MENU, IDS_MENU, true, 0}}},
    };
    return bars;
}

const std::map<int, CString>& Strings() {
    static const std::map<int, CString> strings = {
        {IDR_MAINFRAME, u"Nalvo\n\nNalvo\n\n\nNalvo.Document\nNalvo.Document"},
        {AFX_IDS_APP_TITLE, u"Nalvo"},
        {IDS_NEW, u"New"},
        {IDS_MENU, u"Menu"},
        {IDS_PLATFORM_OK, u"OK"},
    };
    return strings;
}

} // namespace

const platform::ResourceTables& NalvoResourceTables() {
    static const platform::ResourceTables tables = [] {
        platform::ResourceTables t;
        t.dialogs = Dialogs();
        t.menus = Menus();
        t.menuBars = MenuBars();
        t.strings = Strings();
        t.accelerators[IDR_MAINFRAME] = {
            {QKeySequence(Qt::CTRL | Qt::Key_N), ID_FILE_NEW},
            {QKeySequence(Qt::CTRL | Qt::Key_Z), ID_EDIT_UNDO},
            {QKeySequence(Qt::CTRL | Qt::Key_X), ID_EDIT_CUT},
            {QKeySequence(Qt::CTRL | Qt::Key_C), ID_EDIT_COPY},
            {QKeySequence(Qt::CTRL | Qt::Key_V), ID_EDIT_PASTE},
        };
        t.bitmaps[IDB_BUS] = QStringLiteral(":/nalvo/bus130.bmp");
        t.icons[IDR_MAINFRAME] = {{QStringLiteral(":/nalvo/nalvo-16.png"), QSize(16, 16)},
                                  {QStringLiteral(":/nalvo/nalvo-32.png"), QSize(32, 32)}};
        return t;
    }();
    return tables;
}

void InitNalvoApplication() {
    platform::InitApplication({QStringLiteral("nalvo"), QStringLiteral(NALVO_VERSION)});
    platform::InstallResources(NalvoResourceTables());
}
