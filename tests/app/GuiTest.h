#pragma once

#include "app/platform/Dialog.h"
#include "route/BusGraph.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

// What the GUI tests share: pictures of what they check, small networks, and the scripted
// message boxes and modal dialogs.
namespace guitest {

// Saves a picture of `widget`'s window as screenshots/NAME.png in the build folder.
void SaveScreenshot(QWidget* widget, const std::string& name);

// The folder of the built programs, with the sample cities in its Data/.
std::filesystem::path BinDir();

// Replaces `graph` by the network of the route file `lines` (UTF-8, one route line per line).
void LoadNetwork(BUS::BusGraph& graph, std::string_view lines);

// Message boxes are recorded, not shown, for the life of the object.
class ScriptedMessages {
public:
    ScriptedMessages();
    ~ScriptedMessages();
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;
    // The texts shown so far (UTF-8), oldest first; the record is emptied.
    std::vector<std::string> Take();
};

// Every dialog run with DoModal goes to `driver` once it is up, for the life of the object; the
// template ids of the dialogs met are kept in order.
class ModalScript {
public:
    explicit ModalScript(std::function<void(CDialog&)> driver);
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;
    const std::vector<int>& Seen() const { return *m_seen; }

private:
    std::shared_ptr<std::vector<int>> m_seen;
};

// Reading a dialog as the user sees it (UTF-8).
std::string ControlText(CDialog& dlg, int id);
std::vector<std::string> Entries(CDialog& dlg, int comboId);
int Selection(CDialog& dlg, int comboId);
bool IsShown(CDialog& dlg, int id);

// Lets posted events, layouts and painting run.
void Settle();

} // namespace guitest
