/*
 * Builds the main window around one view and routes command numbers to whoever handles them.
 * LoadFrame sets title, icon, font, size and accelerators, then has OnCreate make the view and the
 * command bar. Accelerators and bar both end in OnCommand, which tries the frame's own table, then
 * the view, then the application's sink, and stops at the first that takes the command. The title
 * is put together again when the view signals another city.
 */
#include "ui/MainFrm.h"

#include "platform/Command.h"
#include "platform/Resource.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "ui/NalvoView.h"
#include "ui/resource.h"

#include <QShortcut>

namespace {

const CommandEntry<CMainFrame> kCommands[] = {
    {IDM_EXIT, &CMainFrame::OnExit},
};

} // namespace

CMainFrame::CMainFrame(CommandSink appCommands) : m_appCommands(std::move(appCommands)) {
    setObjectName(QStringLiteral("CMainFrame"));
}

CMainFrame::~CMainFrame() = default;

bool CMainFrame::PreCreateWindow() {
    return true;
}

bool CMainFrame::LoadFrame() {
    if (!PreCreateWindow()) {
        return false;
    }
    // Resource 128: the window title comes first in its document string.
    const QString document = platform::ToQString(platform::LoadString(IDR_MAINFRAME));
    // Has to be set before OnCreate runs, because ShowCityInTitle puts it in front of the city's
    // name.
    m_title = document.section(u'\n', 0, 0);
    setWindowTitle(m_title);
    setWindowIcon(platform::LoadIcon(IDR_MAINFRAME));
    setFont(platform::DialogFont(8));
    resize(platform::kHandheldWidth, platform::kHandheldHeight);
    for (const platform::Accelerator& accelerator : platform::LoadAccelerators(IDR_MAINFRAME)) {
        auto* shortcut = new QShortcut(accelerator.key, this);
        // Copied out so that the lambda keeps the number itself; the loop's reference is gone by
        // the time a key is pressed.
        const int command = accelerator.command;
        connect(shortcut, &QShortcut::activated, this, [this, command] { OnCommand(command); });
    }
    return OnCreate() == 0;
}

int CMainFrame::OnCreate() {
    m_view = new CNalvoView(this);
    setCentralWidget(m_view);
    connect(m_view, &CNalvoView::CityChanged, this, &CMainFrame::ShowCityInTitle);
    // The signal tells of later changes; this call covers the state the view starts in.
    ShowCityInTitle();
    if (!m_commandBar.Create(this, [this](int command) { OnCommand(command); })) {
        return -1;
    }
    if (!m_commandBar.InsertMenuBar(IDR_MAINFRAME, 0xFFFF)) {
        return -1;
    }
    if (!m_commandBar.AddAdornments(0)) {
        return -1;
    }
    m_commandBar.SetBarStyle(m_commandBar.GetBarStyle() | CBRS_SIZE_FIXED);
    return 0;
}

void CMainFrame::OnCommand(int id) {
    if (DispatchCommand<CMainFrame>(*this, kCommands, id)) {
        return;
    }
    if (m_view != nullptr && m_view->OnCmdMsg(id)) {
        return;
    }
    // An empty std::function throws when called, hence the test.
    if (m_appCommands) {
        m_appCommands(id); // commands nobody handles (undo, cut, copy, paste) do nothing
    }
}

void CMainFrame::ShowCityInTitle() {
    // The traveller sees which city the dialogs will show before opening one.
    const CString& city = m_view->CityName();
    const QString name =
        city.empty() ? QStringLiteral("Chưa chọn thành phố") : platform::ToQString(city);
    setWindowTitle(m_title + QStringLiteral(" — ") + name);
}

void CMainFrame::OnExit() {
    // The document is never modified: closing asks nothing.
    close();
}
