#pragma once

#include <QPointer>
#include <QToolBar>
#include <functional>

class QMainWindow;
class QMenu;
class QToolButton;

inline constexpr unsigned CBRS_SIZE_FIXED = 0x0002;
inline constexpr unsigned CBRS_ALIGN_TOP = 0x1000;
inline constexpr unsigned CBRS_BORDER_BOTTOM = 0x0800;
inline constexpr unsigned CBRS_DEFAULT = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
inline constexpr int AFX_IDW_TOOLBAR = 0xE800;

// The menu bar of the main window, at its bottom as on a handheld: the bar's buttons from a
// menu-bar resource, a drop-down button popping up a popup of the bar's menu.
class CCommandBar {
public:
    using CommandSink = std::function<void(int command)>;

    CCommandBar() = default;
    ~CCommandBar() = default;
    CCommandBar(const CCommandBar&) = delete;
    CCommandBar& operator=(const CCommandBar&) = delete;

    // A visible bar of `frame` sending its commands to `sink`; false when it cannot be made.
    bool Create(QMainWindow* frame, CommandSink sink, unsigned style = CBRS_DEFAULT,
                int id = AFX_IDW_TOOLBAR);
    // Builds the buttons of menu-bar resource `menuBarId` at the bar's end (position 0xFFFF);
    // false when the resource or its menu is missing.
    bool InsertMenuBar(int menuBarId, int position = 0xFFFF);
    bool AddAdornments(unsigned flags);
    unsigned GetBarStyle() const { return m_style; }
    void SetBarStyle(unsigned style) { m_style = style; }

    QToolBar* GetSafeHwnd() const { return m_bar.data(); }
    // The button that issues `command`, and the popup menu of a drop-down button.
    QToolButton* Button(int command) const;
    QMenu* PopupOf(int command) const;

private:
    QPointer<QToolBar> m_bar;
    CommandSink m_sink;
    unsigned m_style = 0;
};
