#pragma once

#include "base/CString.h"

#include <QFont>
#include <QWidget>
#include <optional>
#include <string>

// What the program asks of the machine: its own file, the screen it fills, the fonts of its
// dialogs.
namespace platform {

// The full path of the running program (from /proc/self/exe, any length); nothing when it
// cannot be read.
std::optional<std::string> GetModuleFileName();
// Tests stand a program file of their own in for the real one (nothing: the real one again).
void SetModuleFileNameForTesting(std::optional<std::string> path);

// The folder of the program file with its final "/", or empty when it cannot be read.
std::string ProgramFolder();

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
// The program runs as on a handheld whose screen is the window it fills: the full-screen dialog
// on top, else the main window, else the primary screen.
int GetSystemMetrics(int index);

// The main window, once the program has one (dialogs open over it).
void SetMainWindow(QWidget* window);
QWidget* MainWindow();

// Full-screen dialog windows register while they are open, the newest on top.
void PushScreenWindow(QWidget* window);
void PopScreenWindow(QWidget* window);

// The font of dialogs and of the shell: a sans-serif face with every Vietnamese letter.
QFont DialogFont(int pointSize);

// The size a main window and the dialogs over it have by default: a portrait handheld screen.
inline constexpr int kHandheldWidth = 240;
inline constexpr int kHandheldHeight = 320;

} // namespace platform
