#pragma once

#include "base/CString.h"

#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QRect>
#include <QString>
#include <map>
#include <vector>

// The program's resource tables: dialog templates, menus, the menu bar, accelerators, strings
// and pictures. The platform layer builds windows from them; the program defines their content.
namespace platform {

enum class ControlKind {
    Static, // a text label
    Icon,   // a static picture of an icon resource; its text names the icon id
    PushButton,
    CheckBox, // an automatic check box
    ComboBox, // a drop-down list (the user picks, never types)
    // A drop-down list whose field the user may also type into, to find an entry; the program
    // gives the finder. Its text is the hint shown in the empty field.
    FindComboBox,
    Edit,
};

// Window styles a template can give a control.
namespace style {
inline constexpr unsigned Visible = 1u << 0;
inline constexpr unsigned TabStop = 1u << 1;
inline constexpr unsigned Group = 1u << 2;
inline constexpr unsigned Border = 1u << 3;
inline constexpr unsigned VScroll = 1u << 4;
inline constexpr unsigned Sort = 1u << 5;        // combo box: keeps its entries in order
inline constexpr unsigned Multiline = 1u << 6;   // edit box
inline constexpr unsigned AutoVScroll = 1u << 7; // edit box
inline constexpr unsigned ReadOnly = 1u << 8;    // edit box
// Push button: Enter in the dialog presses it. Static text with VScroll: a text area that
// scrolls.
inline constexpr unsigned DefPushButton = 1u << 9;
} // namespace style

// One control of a dialog template; the rectangle is in dialog units.
struct ControlTemplate {
    int id = -1;
    ControlKind kind = ControlKind::Static;
    CString text;
    unsigned styles = style::Visible;
    QRect rect;
};

// A dialog opens over the whole screen, in the program's own font (see platform::DialogFont):
// its template gives the point size that its dialog units are measured in, no face or size.
struct DialogTemplate {
    int id = 0;
    CString caption;
    int pointSize = 8;
    std::vector<ControlTemplate> controls;
};

struct MenuItem {
    int command = 0;
    CString text;
};

struct Menu {
    int id = 0;
    std::vector<std::pair<CString, std::vector<MenuItem>>> popups; // popup text, its items
};

struct MenuBarButton {
    int command = 0;
    int textString = 0; // string resource id
    bool dropDown = false;
    int popup = -1; // popup index of the bar's menu shown by a drop-down button
};

struct MenuBar {
    int id = 0;
    int menu = 0;
    std::vector<MenuBarButton> buttons;
};

struct Accelerator {
    QKeySequence key;
    int command = 0;
};

struct IconFile {
    QString path; // a Qt resource path, ":/…"
    QSize size;
};

// Everything a program's windows are made of. The program builds one and hands it to the
// platform layer with InstallResources before it opens its first window; the platform layer
// never links to a table of the program's.
struct ResourceTables {
    std::vector<DialogTemplate> dialogs;
    std::vector<Menu> menus;
    std::vector<MenuBar> menuBars;
    std::map<int, std::vector<Accelerator>> accelerators;
    std::map<int, CString> strings;
    std::map<int, QString> bitmaps; // bitmap id -> Qt resource path of a BMP file
    std::map<int, std::vector<IconFile>> icons;
};

// Installs the tables every lookup below reads; they must outlive every window. Installing
// again replaces them (tests install their own).
void InstallResources(const ResourceTables& tables);

// Lookups into the installed tables; null or empty when there is no such resource (or no
// tables were installed).
const DialogTemplate* FindDialogTemplate(int id);
const Menu* FindMenu(int id);
const MenuBar* FindMenuBar(int id);
std::vector<Accelerator> LoadAccelerators(int id);
CString LoadString(int id);
QImage LoadBitmap(int id);
QIcon LoadIcon(int id);

// Strings the platform itself shows; the program's string table defines their text.
inline constexpr int IDS_PLATFORM_OK = 0xEF00; // the OK button of a full-screen dialog

} // namespace platform
