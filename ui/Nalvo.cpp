#include "ui/Nalvo.h"

#include "platform/Command.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "ui/AboutDlg.h"
#include "ui/MainFrm.h"
#include "ui/NalvoDoc.h"
#include "ui/NalvoView.h"
#include "ui/resource.h"

#include <QCoreApplication>

namespace {

const CommandEntry<CNalvoApp> kCommands[] = {
    {ID_APP_ABOUT, &CNalvoApp::OnAppAbout},
    {ID_FILE_NEW, &CNalvoApp::OnFileNew},
};

} // namespace

CNalvoApp::CNalvoApp() = default;

CNalvoApp::~CNalvoApp() {
    // The view (and with it the network) goes with the frame, before the document.
    platform::SetMainWindow(nullptr);
    m_frame.reset();
    m_document.reset();
}

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine line;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            line.action = CommandLine::Action::Help;
        } else if (argument == QLatin1String("--version")) {
            line.action = CommandLine::Action::Version;
        } else {
            line.action = CommandLine::Action::Error;
            line.message = QStringLiteral("nalvo: tham số không hợp lệ: %1").arg(argument);
            return line;
        }
    }
    return line;
}

bool CNalvoApp::InitInstance(const QStringList&) {
    // Only names where profile settings would go; the program keeps none.
    QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    m_document = std::make_unique<CNalvoDoc>();
    m_frame = std::make_unique<CMainFrame>([this](int id) { return OnCmdMsg(id); });
    if (!m_document->OnNewDocument() || !m_frame->LoadFrame()) {
        m_frame.reset();
        return false;
    }
    platform::SetMainWindow(m_frame.get());
    m_frame->show();
    return true;
}

bool CNalvoApp::OnCmdMsg(int id) {
    return DispatchCommand<CNalvoApp>(*this, kCommands, id);
}

void CNalvoApp::OnFileNew() {
    // The single document starts afresh; the view and its network stay as they are.
    if (m_document) {
        m_document->OnNewDocument();
    }
    if (m_frame && m_frame->View()) {
        CNalvoView* view = m_frame->View();
        view->update();
        // New keeps the city (the document holds nothing of it); the traveller is told so, or
        // New would seem to do nothing.
        const CString& city = view->CityName();
        view->ShowNotice(city.empty() ? QStringLiteral("Đã làm mới. Chưa chọn thành phố.")
                                      : QStringLiteral("Đã làm mới. Vẫn dùng thành phố %1.")
                                            .arg(platform::ToQString(city)));
    }
}

void CNalvoApp::OnAppAbout() {
    CAboutDlg about;
    about.DoModal();
}
