#pragma once

#include <QStringList>
#include <memory>

class CMainFrame;
class CNalvoDoc;

// The application: the single document, its main frame and view, and the application commands
// (New, About).
class CNalvoApp {
public:
    CNalvoApp();
    virtual ~CNalvoApp();
    CNalvoApp(const CNalvoApp&) = delete;
    CNalvoApp& operator=(const CNalvoApp&) = delete;

    // Builds and shows the main window; false when start-up fails. `arguments` are the program's
    // own (the toolkit's are taken out before).
    virtual bool InitInstance(const QStringList& arguments);
    // Runs the handler of an application command; false when it has none.
    bool OnCmdMsg(int id);

    void OnFileNew();
    void OnAppAbout();

    CMainFrame* MainFrame() const { return m_frame.get(); }
    CNalvoDoc* Document() const { return m_document.get(); }

private:
    std::unique_ptr<CNalvoDoc> m_document;
    std::unique_ptr<CMainFrame> m_frame;
};

// What the command line asks for: run, print help or the version, or stop on an error.
struct CommandLine {
    enum class Action { Run, Help, Version, Error } action = Action::Run;
    QString message;
};
CommandLine ParseCommandLine(const QStringList& arguments);
