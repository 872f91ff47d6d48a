#pragma once

#include "platform/CommandBar.h"

#include <QMainWindow>
#include <functional>

class CNalvoView;

// The main window: the view, and the menu bar at the bottom. Commands go to the frame, then the
// view, then the application.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    using CommandSink = std::function<bool(int command)>;

    // `appCommands` hears the commands that neither the frame nor the view handles.
    explicit CMainFrame(CommandSink appCommands);
    ~CMainFrame() override;

    // Builds the frame with its view and bar (resource 128: title, icon, accelerators); false
    // when any piece of it fails.
    bool LoadFrame();
    void OnCommand(int id);
    void OnExit();

    CNalvoView* View() const { return m_view; }
    // The title: the program's, then the city loaded ("Nalvo — Hà Nội").
    void ShowCityInTitle();
    CCommandBar& CommandBar() { return m_commandBar; }

protected:
    bool PreCreateWindow();
    int OnCreate();

private:
    CCommandBar m_commandBar;
    CNalvoView* m_view = nullptr;
    CommandSink m_appCommands;
    QString m_title; // the program's, from the document string
};
