/*
 * Drives the GUI from tests without a user. ScriptedMessages and ModalScript switch the platform's
 * message boxes and modal dialogs to scripted handling while they live, and the reading helpers
 * fetch texts, list entries and selections from a dialog's controls. Settle runs the event loop by
 * hand, so that pictures and dialog drivers meet a window that has caught up with its posted
 * events.
 */
#include "GuiTest.h"

#include "TestSupport.h"
#include "app/platform/ComboBoxWidget.h"
#include "app/platform/MessageBox.h"
#include "route/StringOps.h"

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

namespace guitest {

void SaveScreenshot(QWidget* widget, const std::string& name) {
    ASSERT_NE(widget, nullptr);
    Settle();
    const std::filesystem::path dir = NALVO_SCREENSHOT_DIR;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const QString file = QString::fromStdString((dir / (name + ".png")).string());
    EXPECT_TRUE(widget->window()->grab().save(file, "PNG")) << "cannot save " << file.toStdString();
}

std::filesystem::path BinDir() {
    return NALVO_BIN_DIR;
}

// The ASSERT leaves only this function: a calling test goes on after a failed load unless it
// checks for that itself.
void LoadNetwork(BUS::BusGraph& graph, std::string_view lines) {
    testsupport::TempDir dir;
    const std::string path = dir.Write("city.txt", testsupport::Utf16RouteFile(lines));
    const BUS::LoadReport report = graph.LoadFiles({text::FromNativeBytes(path)});
    ASSERT_TRUE(report.unopened.empty());
}

ScriptedMessages::ScriptedMessages() {
    platform::MessageBox::SetScripted(true);
}

ScriptedMessages::~ScriptedMessages() {
    // Turns scripting off whatever it was before, so two of these objects must not overlap.
    platform::MessageBox::SetScripted(false);
}

std::vector<std::string> ScriptedMessages::Take() {
    std::vector<std::string> texts;
    for (const platform::MessageBox::Shown& box : platform::MessageBox::TakeShown()) {
        EXPECT_EQ(box.caption, u"Nalvo");
        texts.push_back(text::ToUtf8(box.text));
    }
    return texts;
}

ModalScript::ModalScript(std::function<void(CDialog&)> driver)
    : m_seen(std::make_shared<std::vector<int>>()) {
    // The handler shares ownership of the list, so the list lives as long as either holds it. The
    // id is recorded before `driver` runs: a dialog opened from within the driver comes after its
    // outer one.
    CDialog::SetModalDriver([seen = m_seen, driver = std::move(driver)](CDialog& dlg) {
        seen->push_back(dlg.TemplateId());
        Settle();
        driver(dlg);
    });
}

ModalScript::~ModalScript() {
    // Clears the driver instead of restoring an earlier one, so only one ModalScript can be in
    // force at a time.
    CDialog::SetModalDriver({});
}

std::string ControlText(CDialog& dlg, int id) {
    CWnd* item = dlg.GetDlgItem(id);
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
    // -2 stands for a missing list, as Qt's currentIndex already uses -1 for no selection.
    return combo == nullptr ? -2 : combo->currentIndex();
}

bool IsShown(CDialog& dlg, int id) {
    QWidget* widget = dlg.ControlWidget(id);
    return widget != nullptr && widget->isVisible();
}

void Settle() {
    // Handling one event can post others, so further passes pick those up; a longer chain may
    // still have events left.
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
    }
}

} // namespace guitest
