/*
 * Keeps three process-wide values in function-local statics: a path override, the main window and
 * the stack of open screen windows. GetSystemMetrics reads the windows afresh on each call, so its
 * answer follows them as they open, close and resize. They are held by QPointer, so a destroyed
 * widget turns null instead of dangling.
 */
#include "platform/System.h"

#include "base/ProgramPath.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <vector>

namespace platform {

namespace {

std::optional<std::string>& ModuleOverride() {
    static std::optional<std::string> path;
    return path;
}

QPointer<QWidget>& MainWindowRef() {
    static QPointer<QWidget> window;
    return window;
}

std::vector<QPointer<QWidget>>& ScreenWindows() {
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

} // namespace

std::optional<std::string> GetModuleFileName() {
    if (ModuleOverride()) {
        return ModuleOverride();
    }
    return program::ExecutablePath();
}

void SetModuleFileNameForTesting(std::optional<std::string> path) {
    ModuleOverride() = std::move(path);
}

std::string ProgramFolder() {
    const std::optional<std::string> path = GetModuleFileName();
    if (!path) {
        return {};
    }
    const std::size_t slash = path->rfind('/');
    // The final slash stays: "/opt/bus/app" gives "/opt/bus/".
    return slash == std::string::npos ? std::string() : path->substr(0, slash + 1);
}

int GetSystemMetrics(int index) {
    QSize size(kHandheldWidth, kHandheldHeight);
    auto& windows = ScreenWindows();
    // A window destroyed without PopScreenWindow has left a null entry; dropping those first makes
    // back() a live window.
    windows.erase(std::remove(windows.begin(), windows.end(), nullptr), windows.end());
    if (!windows.empty()) {
        size = windows.back()->size();
    } else if (MainWindowRef()) {
        size = MainWindowRef()->size();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        size = screen->size();
    }
    switch (index) {
    case SM_CXSCREEN:
        return size.width();
    case SM_CYSCREEN:
        return size.height();
    default:
        return 0;
    }
}

void SetMainWindow(QWidget* window) {
    MainWindowRef() = window;
}

QWidget* MainWindow() {
    return MainWindowRef().data();
}

void PushScreenWindow(QWidget* window) {
    ScreenWindows().emplace_back(window);
}

void PopScreenWindow(QWidget* window) {
    auto& windows = ScreenWindows();
    // Removes the window wherever it stands, so dialogs may close in any order.
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

QFont DialogFont(int pointSize) {
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
    // The hint guides Qt's choice when neither family is installed.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(pointSize);
    return font;
}

} // namespace platform
