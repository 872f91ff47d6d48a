/*
 * Answers lookups by resource id from one set of tables that the program installs. Until
 * InstallResources has run, g_tables is null and the lookups give null or an empty value. Dialogs,
 * menus and menu bars come back as pointers into the installed tables, while accelerator lists,
 * strings and pictures are returned by value.
 */
#include "platform/Resource.h"

#include <algorithm>

namespace platform {

namespace {

const ResourceTables* g_tables = nullptr;

template <class Item>
const Item* FindById(const std::vector<Item>& items, int id) {
    // A linear search: if two items carry the same id, the first wins.
    const auto it =
        std::find_if(items.begin(), items.end(), [id](const Item& item) { return item.id == id; });
    return it == items.end() ? nullptr : &*it;
}

} // namespace

void InstallResources(const ResourceTables& tables) {
    // Only the address is kept, so passing a temporary would leave g_tables dangling.
    g_tables = &tables;
}

const DialogTemplate* FindDialogTemplate(int id) {
    return g_tables ? FindById(g_tables->dialogs, id) : nullptr;
}

const Menu* FindMenu(int id) {
    return g_tables ? FindById(g_tables->menus, id) : nullptr;
}

const MenuBar* FindMenuBar(int id) {
    return g_tables ? FindById(g_tables->menuBars, id) : nullptr;
}

std::vector<Accelerator> LoadAccelerators(int id) {
    if (!g_tables) {
        return {};
    }
    const auto it = g_tables->accelerators.find(id);
    return it == g_tables->accelerators.end() ? std::vector<Accelerator>() : it->second;
}

CString LoadString(int id) {
    if (!g_tables) {
        return {};
    }
    const auto it = g_tables->strings.find(id);
    return it == g_tables->strings.end() ? CString() : it->second;
}

QImage LoadBitmap(int id) {
    if (!g_tables) {
        return {};
    }
    const auto it = g_tables->bitmaps.find(id);
    // QImage is also null when the file cannot be read as a BMP.
    return it == g_tables->bitmaps.end() ? QImage() : QImage(it->second, "BMP");
}

QIcon LoadIcon(int id) {
    QIcon icon;
    if (!g_tables) {
        return icon;
    }
    const auto it = g_tables->icons.find(id);
    if (it != g_tables->icons.end()) {
        for (const IconFile& file : it->second) {
            icon.addFile(file.path, file.size);
        }
    }
    return icon;
}

} // namespace platform
