#pragma once

#include "network/BusGraph.h"
#include "platform/Dialog.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QString;
class QWidget;

// What the GUI tests share: pictures of what they check, small networks, and the scripted
// message boxes and modal dialogs.
namespace guitest {

// Saves a picture of `widget`'s window as screenshots/NAME.png in the build folder, with a popup
// that is open over it (a list of matches) drawn where it lies, as the user sees them together.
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
// The text of the list's selected entry; empty when it has none.
std::string SelectedText(CDialog& dlg, int comboId);
// The position of the first entry that reads `text`; -1 when none does.
int EntryOf(CDialog& dlg, int comboId, const std::string& text);
bool IsShown(CDialog& dlg, int id);

// Typing into a list that takes typed text, as a user does it: the dialog's window is made the
// active one, the field is tapped and the text typed key by key over what the field showed. The
// keys go where the keyboard is: the popup of matches while it is open, else the field.
QLineEdit* Field(CDialog& dlg, int comboId);
// The text the field of list `comboId` shows.
std::string FieldText(CDialog& dlg, int comboId);
void TypeInto(CDialog& dlg, int comboId, const QString& text);
void PressKey(CDialog& dlg, Qt::Key key);
// The texts of the open popup of matches of list `comboId`, in its order; empty when it is shut.
std::vector<std::string> ShownMatches(CDialog& dlg, int comboId);
// The open popup's row `row` as the user taps it.
void TapMatch(CDialog& dlg, int comboId, int row);

// Scrolling a text area as the user does: turning the wheel `steps` notches (negative: toward
// the end), dragging its text up by `pixels` with the mouse (a stylus), or with a finger.
void TurnWheel(QWidget* viewport, int steps);
void DragUp(QWidget* viewport, int pixels);
void SwipeUp(QWidget* viewport, int pixels);
// Whether the end of the text area's text lies inside its visible part.
bool ShowsTextEnd(QPlainTextEdit* area);

// Lets posted events, layouts and painting run.
void Settle();

} // namespace guitest
