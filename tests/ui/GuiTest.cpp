/*
 * Lets a test work Qt dialogs as a user would and read back what they show. The helpers that read
 * a control by its id report a missing one as a test failure, IsShown apart, and still return a
 * fallback value. The helpers that send key, mouse, wheel or touch events end with Settle, so that
 * a caller can check the outcome straight away. The two guard classes switch static state of the
 * message box and dialog classes, so one object of either kind should live at a time.
 */
#include "tests/ui/GuiTest.h"

#include "base/StringOps.h"
#include "platform/ComboBoxWidget.h"
#include "platform/MessageBox.h"
#include "testing/TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointingDevice>
#include <QTest>
#include <QTextCursor>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace guitest {

void SaveScreenshot(QWidget* widget, const std::string& name) {
    ASSERT_NE(widget, nullptr);
    Settle();
    const std::filesystem::path dir = NALVO_SCREENSHOT_DIR;
    // The overload taking an error code does not throw. If the folder could not be made, the save
    // below fails and reports the file.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const QString file = QString::fromStdString((dir / (name + ".png")).string());
    QWidget* window = widget->window();
    QPixmap picture = window->grab();
    // grab() renders the window and its children, but a popup is a top-level window of its own and
    // would be missing. It is painted in at the difference of the two global origins: a popup at
    // (30, 120) over a window at (10, 20) is drawn at (20, 100).
    QWidget* popup = QApplication::activePopupWidget();
    if (popup != nullptr && popup != window && popup->isVisible()) {
        QPainter painter(&picture);
        painter.drawPixmap(popup->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)),
                           popup->grab());
    }
    EXPECT_TRUE(picture.save(file, "PNG")) << "cannot save " << file.toStdString();
}

std::filesystem::path BinDir() {
    return NALVO_BIN_DIR;
}

// The temporary folder stays in scope across the load, as the graph reads the file by its path. A
// failed assertion ends this function but not its caller, unless the caller checks for it.
void LoadNetwork(BUS::BusGraph& graph, std::string_view lines) {
    testsupport::TempDir dir;
    const std::string path = dir.Write("city.txt", testsupport::Utf16RouteFile(lines));
    const BUS::LoadReport report = graph.LoadFiles({text::FromNativeBytes(path)});
    ASSERT_TRUE(report.unopened.empty());
}

ScriptedMessages::ScriptedMessages() {
    platform::MessageBox::SetScripted(true);
}

// Switches scripting off outright instead of going back to an earlier state, so a nested object
// would end the recording of the outer one.
ScriptedMessages::~ScriptedMessages() {
    platform::MessageBox::SetScripted(false);
}

std::vector<std::string> ScriptedMessages::Take() {
    std::vector<std::string> texts;
    for (const platform::MessageBox::Shown& box : platform::MessageBox::TakeShown()) {
        // A wrong caption is a non-fatal failure, so the texts of the remaining boxes are still
        // collected.
        EXPECT_EQ(box.caption, u"Nalvo");
        texts.push_back(text::ToUtf8(box.text));
    }
    return texts;
}

ModalScript::ModalScript(std::function<void(CDialog&)> driver)
    : m_seen(std::make_shared<std::vector<int>>()) {
    // The lambda shares ownership of the record, so the record stays valid for as long as the
    // dialog class holds the driver. The id is stored before the driver runs: a dialog that the
    // driver itself opens is listed after the one it was opened from.
    CDialog::SetModalDriver([seen = m_seen, driver = std::move(driver)](CDialog& dlg) {
        seen->push_back(dlg.TemplateId());
        Settle();
        driver(dlg);
    });
}

ModalScript::~ModalScript() {
    // Drivers usually capture locals of the test by reference, so the driver must be gone before
    // those locals are.
    CDialog::SetModalDriver({});
}

std::string ControlText(CDialog& dlg, int id) {
    CWnd* item = dlg.GetDlgItem(id);
    // ASSERT_NE needs a function returning void, so the helpers with a result use EXPECT_NE and
    // then handle the null themselves.
    EXPECT_NE(item, nullptr) << "no control " << id;
    return item == nullptr ? std::string() : text::ToUtf8(item->GetWindowText());
}

std::vector<std::string> Entries(CDialog& dlg, int comboId) {
    std::vector<std::string> entries;
    auto* combo = qobject_cast<ComboBoxWidget*>(dlg.ControlWidget(comboId));
    EXPECT_NE(combo, nullptr) << "no list " << comboId;
    if (combo != nullptr) {
        for (int i = 0; i < combo->count(); ++i) {
            entries.push_back(combo->itemText(i).toStdString());
        }
    }
    return entries;
}

int Selection(CDialog& dlg, int comboId) {
    auto* combo = qobject_cast<ComboBoxWidget*>(dlg.ControlWidget(comboId));
    EXPECT_NE(combo, nullptr) << "no list " << comboId;
    // Qt's currentIndex is -1 when nothing is selected; -2 keeps a missing list apart from that.
    return combo == nullptr ? -2 : combo->currentIndex();
}

std::string SelectedText(CDialog& dlg, int comboId) {
    auto* combo = qobject_cast<ComboBoxWidget*>(dlg.ControlWidget(comboId));
    EXPECT_NE(combo, nullptr) << "no list " << comboId;
    if (combo == nullptr || combo->currentIndex() < 0) {
        return {};
    }
    return combo->itemText(combo->currentIndex()).toStdString();
}

// The comparison is for the exact text. A missing list gives no entries, so the answer is -1 on
// top of the failure that Entries has recorded.
int EntryOf(CDialog& dlg, int comboId, const std::string& text) {
    const std::vector<std::string> entries = Entries(dlg, comboId);
    const auto at = std::find(entries.begin(), entries.end(), text);
    return at == entries.end() ? -1 : static_cast<int>(at - entries.begin());
}

bool IsShown(CDialog& dlg, int id) {
    QWidget* widget = dlg.ControlWidget(id);
    // A missing control reads as hidden, with no failure recorded. isVisible also needs the
    // ancestors to be visible, so the answer is false until the dialog itself is shown.
    return widget != nullptr && widget->isVisible();
}

QLineEdit* Field(CDialog& dlg, int comboId) {
    auto* combo = qobject_cast<ComboBoxWidget*>(dlg.ControlWidget(comboId));
    EXPECT_NE(combo, nullptr) << "no list " << comboId;
    QLineEdit* field = combo == nullptr ? nullptr : combo->Field();
    EXPECT_NE(field, nullptr) << "list " << comboId << " takes no typing";
    return field;
}

std::string FieldText(CDialog& dlg, int comboId) {
    QLineEdit* field = Field(dlg, comboId);
    return field == nullptr ? std::string() : field->text().toStdString();
}

namespace {

// Makes the dialog's window the active one unless a popup has the keyboard. The offscreen
// platform leaves no window active once a popup has closed, where a desktop gives the activation
// back to the window below; this does what the desktop does.
void Activate(CDialog& dlg) {
    QWidget* window = dlg.Window();
    ASSERT_NE(window, nullptr);
    if (QApplication::activePopupWidget() == nullptr && !window->isActiveWindow()) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
}

} // namespace

void TypeInto(CDialog& dlg, int comboId, const QString& text) {
    QLineEdit* field = Field(dlg, comboId);
    ASSERT_NE(field, nullptr);
    // The user taps the field: on a field showing its entry, the tap selects the whole name, so
    // that the typing replaces it. A tap while a popup is open may only close it; the user taps
    // once more.
    Activate(dlg);
    QTest::mouseClick(field, Qt::LeftButton);
    Settle();
    // No focus means that the first tap went to closing a popup. With the popup gone, Activate can
    // make the window active before the second tap.
    if (!field->hasFocus()) {
        Activate(dlg);
        QTest::mouseClick(field, Qt::LeftButton);
        Settle();
    }
    ASSERT_TRUE(field->hasFocus());
    // An empty field passes this test, since both strings are empty, and needs no Ctrl+A.
    if (field->selectedText() != field->text()) {
        // Over typed text the tap placed the cursor: the user selects it all to type anew.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    }
    ASSERT_EQ(field->selectedText(), field->text()) << "what is typed replaces what is there";
    for (const QChar c : text) {
        // The keys go where the keyboard is: the popup while it is open, else the widget with the
        // focus (the list, which hands them to its field).
        QWidget* target = QApplication::activePopupWidget();
        // The target is looked up again for each letter, because the letter before may have opened
        // or closed the popup.
        if (target == nullptr) {
            target = QApplication::focusWidget();
        }
        // A letter beyond ASCII arrives as a keyboard with Vietnamese keys sends it: its text,
        // with no key code of its own.
        const Qt::Key key = c.unicode() < 0x80 ? QTest::asciiToKey(static_cast<char>(c.unicode()))
                                               : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, target != nullptr ? target : field, key, QString(c),
                            Qt::NoModifier);
    }
    Settle();
}

void PressKey(CDialog& dlg, Qt::Key key) {
    Activate(dlg);
    QWidget* target = QApplication::activePopupWidget();
    if (target == nullptr) {
        target = QApplication::focusWidget();
    }
    ASSERT_NE(target, nullptr) << "no widget has the keyboard";
    QTest::keyClick(target, key);
    Settle();
}

std::vector<std::string> ShownMatches(CDialog& dlg, int comboId) {
    std::vector<std::string> texts;
    auto* combo = qobject_cast<ComboBoxWidget*>(dlg.ControlWidget(comboId));
    EXPECT_NE(combo, nullptr) << "no list " << comboId;
    QListView* popup = combo == nullptr ? nullptr : combo->MatchPopup();
    // A shut popup, or a list without one, is an ordinary empty answer; a missing list has been
    // reported above.
    if (popup == nullptr || !popup->isVisible()) {
        return texts;
    }
    for (int row = 0; row < popup->model()->rowCount(); ++row) {
        texts.push_back(popup->model()->index(row, 0).data().toString().toStdString());
    }
    return texts;
}

void TapMatch(CDialog& dlg, int comboId, int row) {
    auto* combo = qobject_cast<ComboBoxWidget*>(dlg.ControlWidget(comboId));
    ASSERT_NE(combo, nullptr) << "no list " << comboId;
    QListView* popup = combo->MatchPopup();
    ASSERT_TRUE(popup != nullptr && popup->isVisible()) << "no matches are shown";
    const QModelIndex index = popup->model()->index(row, 0);
    ASSERT_TRUE(index.isValid()) << "no match in row " << row;
    // visualRect is in viewport coordinates, so a row scrolled out of sight would have its centre
    // outside the viewport and the click would miss it.
    popup->scrollTo(index);
    const QRect place = popup->visualRect(index);
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, place.center());
    Settle();
}

void TurnWheel(QWidget* viewport, int steps) {
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    // Qt counts 120 units of angle for one notch, so -2 steps send -240, which scrolls toward the
    // end.
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    Settle();
}

void DragUp(QWidget* viewport, int pixels) {
    // Starts 4 pixels above the bottom edge, inside the viewport. For 10 pixels the moves are at 4
    // and 8, and the release brings the rest.
    const QPoint from(viewport->width() / 2, viewport->height() - 4);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // In small steps, as a hand moves.
    for (int moved = 4; moved <= pixels; moved += 4) {
        QTest::mouseMove(viewport, from - QPoint(0, moved));
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, from - QPoint(0, pixels));
    Settle();
}

void SwipeUp(QWidget* viewport, int pixels) {
    // One touch device serves all the calls, so repeated swipes don't register a new one each
    // time.
    static QPointingDevice* finger = QTest::createTouchDevice();
    QWidget* window = viewport->window();
    const QPoint from =
        viewport->mapTo(window, QPoint(viewport->width() / 2, viewport->height() - 4));
    // The points are in the window's coordinates, as the events go to the window. The sequence
    // object sends its event when it is destroyed at the end of the statement, so each statement
    // is one touch event.
    QTest::touchEvent(window, finger).press(0, from, window);
    for (int moved = 4; moved <= pixels; moved += 4) {
        QTest::touchEvent(window, finger).move(0, from - QPoint(0, moved), window);
    }
    QTest::touchEvent(window, finger).release(0, from - QPoint(0, pixels), window);
    Settle();
}

bool ShowsTextEnd(QPlainTextEdit* area) {
    // A cursor of its own leaves the area's cursor and scroll position alone. The whole cursor
    // rectangle must fit, so a last line that is cut off counts as not shown.
    QTextCursor end(area->document());
    end.movePosition(QTextCursor::End);
    return area->viewport()->rect().contains(area->cursorRect(end));
}

void Settle() {
    // Handling one event can post others, such as a layout that asks for a repaint, so a single
    // pass might leave work behind.
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
    }
}

} // namespace guitest
