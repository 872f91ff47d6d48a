/*
 * Asks the user through a modal box with an OK button or, in scripted mode, records the box and
 * takes its answer from a queue without opening a window. The mode, the answers and the records
 * live in one Script shared by the whole program. SetScripted empties both lists, so answers are
 * queued after it.
 */
#include "platform/MessageBox.h"

#include "platform/Resource.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "platform/Wnd.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <deque>

namespace platform {

namespace {

struct Script {
    bool scripted = false;
    std::deque<int> answers;
    std::vector<MessageBox::Shown> shown;
};

Script& TheScript() {
    static Script script;
    return script;
}

// String 57344: the application title.
constexpr int AFX_IDS_APP_TITLE = 57344;

} // namespace

int MessageBox::Show(const CString& text, unsigned type) {
    const CString caption = LoadString(AFX_IDS_APP_TITLE);
    Script& script = TheScript();
    if (script.scripted) {
        script.shown.push_back({caption, text, type});
        // With no answer queued, a scripted box acts as if OK had been pressed.
        if (script.answers.empty()) {
            return IDOK;
        }
        const int answer = script.answers.front();
        script.answers.pop_front();
        return answer;
    }
    QMessageBox box(QMessageBox::NoIcon, ToQString(caption), ToQString(text), QMessageBox::NoButton,
                    MainWindow());
    box.setTextFormat(Qt::PlainText);
    box.setFont(DialogFont(8));
    QPushButton* ok =
        box.addButton(ToQString(LoadString(IDS_PLATFORM_OK)), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    // Esc and closing the box count as OK as well.
    box.setEscapeButton(ok);
    // A wait cursor may be up while the program asks: the box itself takes the arrow.
    QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    box.exec();
    // Override cursors form a stack; taking the arrow off brings a wait cursor back.
    QGuiApplication::restoreOverrideCursor();
    return IDOK;
}

void MessageBox::SetScripted(bool scripted) {
    Script& script = TheScript();
    script.scripted = scripted;
    script.answers.clear();
    script.shown.clear();
}

void MessageBox::SetNextAnswer(int answer) {
    TheScript().answers.push_back(answer);
}

// Refers to the live list, which later boxes extend and SetScripted or TakeShown empties.
const std::vector<MessageBox::Shown>& MessageBox::ShownBoxes() {
    return TheScript().shown;
}

std::vector<MessageBox::Shown> MessageBox::TakeShown() {
    std::vector<Shown> shown;
    shown.swap(TheScript().shown);
    return shown;
}

} // namespace platform

int AfxMessageBox(const CString& text, unsigned type) {
    return platform::MessageBox::Show(text, type);
}
