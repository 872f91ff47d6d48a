/*
 * Puts a fixed tool bar at the bottom of a main window and fills it with buttons and popup menus
 * taken from a menu-bar resource. Create has to succeed first, since InsertMenuBar refuses to work
 * without a bar. A click on a plain button or on a popup entry ends in the stored sink with its
 * command id. The object names given here are the keys by which the lookups find the widgets
 * again.
 */
#include "platform/CommandBar.h"

#include "platform/Resource.h"
#include "platform/System.h"
#include "platform/Text.h"

#include <QMainWindow>
#include <QMenu>
#include <QSizePolicy>
#include <QToolButton>

using platform::ToQString;

// Refuses a second call while the first bar lives. The frame owns the bar, and the guarded pointer
// turns null when Qt deletes it. `style` is only stored and does not change the tool bar.
bool CCommandBar::Create(QMainWindow* frame, CommandSink sink, unsigned style, int id) {
    if (frame == nullptr || m_bar) {
        return false;
    }
    m_bar = new QToolBar(frame);
    m_bar->setObjectName(QStringLiteral("commandBar%1").arg(id));
    m_bar->setMovable(false);
    m_bar->setFloatable(false);
    m_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Otherwise a right click would reach the main window, whose own menu lets the user hide tool
    // bars.
    m_bar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_bar->setFont(platform::DialogFont(9));
    frame->addToolBar(Qt::BottomToolBarArea, m_bar);
    m_sink = std::move(sink);
    m_style = style;
    return true;
}

// The position is ignored. All three lookups come before the first widget, so a missing bar,
// resource or menu changes nothing.
bool CCommandBar::InsertMenuBar(int menuBarId, int) {
    const platform::MenuBar* bar = platform::FindMenuBar(menuBarId);
    const platform::Menu* menu = bar == nullptr ? nullptr : platform::FindMenu(bar->menu);
    if (!m_bar || bar == nullptr || menu == nullptr) {
        return false;
    }
    for (std::size_t i = 0; i < bar->buttons.size(); ++i) {
        const platform::MenuBarButton& entry = bar->buttons[i];
        // The first button sits on the left, the others on the right, as the handheld's bar.
        if (i == 1) {
            // The empty widget takes up the spare width: three buttons give button 0, gap, button
            // 1, button 2.
            auto* gap = new QWidget(m_bar);
            gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            m_bar->addWidget(gap);
        }
        auto* button = new QToolButton(m_bar);
        button->setObjectName(QStringLiteral("menuBarButton%1").arg(entry.command));
        button->setText(ToQString(platform::LoadString(entry.textString)));
        button->setAutoRaise(true);
        if (entry.dropDown) {
            if (entry.popup < 0 || static_cast<std::size_t>(entry.popup) >= menu->popups.size()) {
                return false;
            }
            // PopupOf relies on the menu being a child of its button.
            auto* popup = new QMenu(button);
            popup->setObjectName(QStringLiteral("popup%1").arg(entry.command));
            for (const platform::MenuItem& item :
                 menu->popups[static_cast<std::size_t>(entry.popup)].second) {
                QAction* action = popup->addAction(ToQString(item.text));
                action->setData(item.command);
                const int command = item.command;
                QObject::connect(action, &QAction::triggered, m_bar, [this, command] {
                    if (m_sink) {
                        m_sink(command);
                    }
                });
            }
            // As on a handheld, the menu rises from the bar, its right edge on the button's.
            QObject::connect(button, &QToolButton::clicked, popup, [button, popup] {
                // For a button 60 wide and a menu of 150 by 200 the corner is (-90, -200) in the
                // button's coordinates: the right edge lands at -90 + 150 = 60, the bottom at the
                // button's top.
                const QSize size = popup->sizeHint();
                popup->popup(
                    button->mapToGlobal(QPoint(button->width() - size.width(), -size.height())));
            });
        } else {
            const int command = entry.command;
            QObject::connect(button, &QToolButton::clicked, m_bar, [this, command] {
                if (m_sink) {
                    m_sink(command);
                }
            });
        }
        m_bar->addWidget(button);
    }
    return true;
}

bool CCommandBar::AddAdornments(unsigned) {
    // The OK button and the close box of a handheld's bar belong to the dialogs here.
    return static_cast<bool>(m_bar);
}

QToolButton* CCommandBar::Button(int command) const {
    if (!m_bar) {
        return nullptr;
    }
    return m_bar->findChild<QToolButton*>(QStringLiteral("menuBarButton%1").arg(command));
}

// Also null for a plain button, which has no menu child.
QMenu* CCommandBar::PopupOf(int command) const {
    QToolButton* button = Button(command);
    return button == nullptr ? nullptr
                             : button->findChild<QMenu*>(QStringLiteral("popup%1").arg(command));
}
