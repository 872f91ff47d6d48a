#include "platform/ComboBoxWidget.h"
#include "platform/DialogWindow.h"
#include "platform/MessageBox.h"
#include "platform/System.h"
#include "platform/WaitCursor.h"
#include "testing/TestSupport.h"
#include "tests/ui/GuiTest.h"
#include "ui/DlgCity.h"
#include "ui/DlgFindBusPath.h"
#include "ui/resource.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A dialog that counts what its message map hears.
class CountingCity : public DlgCity {
public:
    int notifications = 0;

protected:
    bool OnNotify(int, Notification) override {
        ++notifications;
        return true;
    }
};

TEST(ComboBox, SortedAndUnsortedListsAddSelectAndRead) {
    CountingCity dlg; // list 1010 sorts
    ASSERT_TRUE(dlg.Create());
    CComboBox& sorted = dlg.m_comboCity;
    EXPECT_EQ(sorted.GetCount(), 0);
    EXPECT_EQ(sorted.GetCurSel(), CB_ERR);
    // Order ignores letter case first, then falls back to code units; equal texts keep their
    // order of arrival.
    EXPECT_EQ(sorted.AddString(u"beta"), 0);
    EXPECT_EQ(sorted.AddString(u"Alpha"), 0);
    EXPECT_EQ(sorted.AddString(u"alpha"), 1);
    EXPECT_EQ(sorted.AddString(u"Ánh"), 3);
    EXPECT_EQ(sorted.AddString(u"Gamma"), 3);
    EXPECT_EQ(sorted.AddString(u"beta"), 3);
    EXPECT_EQ(guitest::Entries(dlg, IDC_COMBO_CITY),
              (std::vector<std::string>{"Alpha", "alpha", "beta", "beta", "Gamma", "Ánh"}));
    EXPECT_EQ(sorted.GetCurSel(), CB_ERR) << "adding selects nothing";
    guitest::SaveScreenshot(dlg.Window(), "combo-nothing-selected");

    EXPECT_EQ(sorted.SetCurSel(4), 4);
    CString text = u"unchanged";
    EXPECT_EQ(sorted.GetLBText(4, text), 5);
    EXPECT_EQ(text, u"Gamma");
    EXPECT_EQ(sorted.GetLBTextLen(5), 3);
    // A sorted insertion before the selection keeps the same entry selected.
    sorted.AddString(u"Aa");
    EXPECT_EQ(sorted.GetCurSel(), 5);
    EXPECT_EQ(dlg.notifications, 0) << "selecting by program sends no notification";

    text = u"unchanged";
    EXPECT_EQ(sorted.GetLBText(-1, text), CB_ERR);
    EXPECT_EQ(sorted.GetLBText(7, text), CB_ERR);
    EXPECT_EQ(sorted.GetLBTextLen(-1), CB_ERR);
    EXPECT_EQ(text, u"unchanged");
    EXPECT_EQ(sorted.SetCurSel(99), CB_ERR);
    EXPECT_EQ(sorted.GetCurSel(), CB_ERR);

    // The user's choice is what notifies.
    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_CITY, 2));
    EXPECT_EQ(dlg.notifications, 1);
    EXPECT_EQ(sorted.GetCurSel(), 2);

    DlgFindBusPath find; // its lists keep the order of arrival
    ASSERT_TRUE(find.Create());
    EXPECT_EQ(find.m_comboStart.AddString(u"b"), 0);
    EXPECT_EQ(find.m_comboStart.AddString(u"a"), 1);
    EXPECT_EQ(guitest::Entries(find, IDC_COMBO_START), (std::vector<std::string>{"b", "a"}));
}

// Two lists filled in one step with the same entries: each keeps its own selection, and a change
// to one list leaves the other as it was.
TEST(ComboBox, ListsFilledInOneStepShareEntriesButNotChanges) {
    DlgFindBusPath dlg; // two unsorted lists
    ASSERT_TRUE(dlg.Create());
    CComboBox& start = dlg.m_comboStart;
    CComboBox& end = dlg.m_comboEnd;
    start.AddStrings({u"c", u"a", u"b"}, {30, 10});
    end.ShareEntriesOf(start);
    const std::vector<std::string> entries = {"c", "a", "b"};
    EXPECT_EQ(guitest::Entries(dlg, IDC_COMBO_START), entries);
    EXPECT_EQ(guitest::Entries(dlg, IDC_COMBO_END), entries);
    EXPECT_EQ(start.GetCurSel(), CB_ERR) << "filling selects nothing";
    EXPECT_EQ(end.GetCurSel(), CB_ERR);
    EXPECT_EQ(start.GetItemData(0), 30);
    EXPECT_EQ(end.GetItemData(1), 10);
    EXPECT_EQ(end.GetItemData(2), 0) << "an entry given no data has 0";
    EXPECT_EQ(end.GetItemData(3), CB_ERR);

    EXPECT_EQ(start.SetCurSel(1), 1);
    EXPECT_EQ(end.SetCurSel(2), 2);
    EXPECT_EQ(start.GetCurSel(), 1);
    EXPECT_EQ(guitest::FieldText(dlg, IDC_COMBO_START), "a");
    EXPECT_EQ(guitest::FieldText(dlg, IDC_COMBO_END), "b");

    EXPECT_EQ(end.AddString(u"d"), 3);
    EXPECT_EQ(end.SetItemData(0, 99), 0);
    EXPECT_EQ(guitest::Entries(dlg, IDC_COMBO_END), (std::vector<std::string>{"c", "a", "b", "d"}));
    EXPECT_EQ(guitest::Entries(dlg, IDC_COMBO_START), entries);
    EXPECT_EQ(start.GetItemData(0), 30);
    EXPECT_EQ(end.GetItemData(0), 99);
    EXPECT_EQ(start.GetCurSel(), 1);
    EXPECT_EQ(end.GetCurSel(), 2);

    end.ResetContent();
    EXPECT_EQ(end.GetCount(), 0);
    EXPECT_EQ(start.GetCount(), 3);

    DlgCity city; // a sorted list puts each entry of the batch in its place
    ASSERT_TRUE(city.Create());
    city.m_comboCity.AddStrings({u"beta", u"Alpha", u"alpha"}, {2, 1, 3});
    EXPECT_EQ(guitest::Entries(city, IDC_COMBO_CITY),
              (std::vector<std::string>{"Alpha", "alpha", "beta"}));
    EXPECT_EQ(city.m_comboCity.GetItemData(2), 2);
}

TEST(ComboBox, KeepsEveryCodeUnitOfAnEntry) {
    DlgFindBusPath dlg;
    ASSERT_TRUE(dlg.Create());
    const CString odd = {u'X', char16_t(0xD800), u'y', char16_t(0xDC80)}; // unpaired surrogates
    ASSERT_EQ(dlg.m_comboStart.AddString(odd), 0);
    CString back;
    ASSERT_EQ(dlg.m_comboStart.GetLBText(0, back), 4);
    EXPECT_EQ(back, odd);
}

struct EndCase {
    const char* name;
    std::function<void(CDialog&)> end;
    int code;
};

class DialogEnd : public ::testing::TestWithParam<EndCase> {};

// OK in the caption strip ends with IDOK; Esc and the close box with IDCANCEL.
TEST_P(DialogEnd, EndsWithItsCode) {
    const EndCase& row = GetParam();
    DlgCity dlg;
    dlg.m_cities = {u"Alpha.txt", u"Beta.txt"};
    // Modal for real: the user's action arrives through the event loop.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(dlg.IsOpen());
        row.end(dlg);
    });
    EXPECT_EQ(dlg.DoModal(), row.code);
    EXPECT_FALSE(dlg.IsOpen());
    EXPECT_EQ(dlg.m_city, row.code == IDOK ? u"Alpha.txt" : u"");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DialogEnd,
    ::testing::Values(
        EndCase{"OkButton",
                [](CDialog& dlg) {
                    auto* ok = dlg.Window()->findChild<QPushButton*>(QStringLiteral("captionOk"));
                    ASSERT_NE(ok, nullptr);
                    QTest::mouseClick(ok, Qt::LeftButton);
                },
                IDOK},
        EndCase{"EnterKey",
                [](CDialog& dlg) {
                    QTest::keyClick(dlg.ControlWidget(IDC_COMBO_CITY), Qt::Key_Return);
                },
                IDOK},
        EndCase{"EscKey", [](CDialog& dlg) { QTest::keyClick(dlg.Window(), Qt::Key_Escape); },
                IDCANCEL},
        EndCase{"CloseBox", [](CDialog& dlg) { dlg.Window()->close(); }, IDCANCEL}),
    testsupport::CaseName());

TEST(Dialog, OpensFullScreenOverTheMainWindowWithItsCaptionStripOnTop) {
    QWidget main;
    main.setGeometry(40, 50, 260, 340);
    main.show();
    platform::SetMainWindow(&main);
    DlgFindBusPath dlg;
    ASSERT_TRUE(dlg.Create());
    platform::SetMainWindow(nullptr);
    EXPECT_EQ(dlg.Window()->geometry(), main.geometry());
    auto* ok = dlg.Window()->findChild<QPushButton*>(QStringLiteral("captionOk"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    const QPoint okAt = ok->mapTo(dlg.Window(), QPoint(0, 0));
    const QPoint listAt = dlg.ControlWidget(IDC_COMBO_START)->mapTo(dlg.Window(), QPoint(0, 0));
    EXPECT_LT(okAt.y() + ok->height(), listAt.y() + 2);
    EXPECT_GT(okAt.x(), dlg.Window()->width() / 2);
    guitest::SaveScreenshot(dlg.Window(), "dialog-over-main-window");

    DlgCity alone; // without a main window: the handheld's screen size
    ASSERT_TRUE(alone.Create());
    EXPECT_EQ(alone.Window()->size(), QSize(240, 320));
}

TEST(Dialog, OutlivesTheWindowItOpenedOver) {
    DlgCity dlg;
    {
        QWidget main;
        main.show();
        platform::SetMainWindow(&main);
        ASSERT_TRUE(dlg.Create());
        platform::SetMainWindow(nullptr);
    } // the main window takes the dialog's window with it
    EXPECT_FALSE(dlg.IsOpen());
    EXPECT_EQ(dlg.GetDlgItem(IDC_COMBO_CITY), nullptr);
    EXPECT_FALSE(dlg.UpdateData(true));
    EXPECT_FALSE(dlg.PressButton(IDOK));
}

// Dialog units as a handheld reads them: four across make the font's average character, eight
// down its line. Edges that line up in the template line up on the screen.
TEST(Dialog, PlacesControlsInDialogUnitsOfItsFont) {
    DlgFindBusPath dlg;
    ASSERT_TRUE(dlg.Create());
    guitest::Settle();
    const QFontMetrics metrics(dlg.ControlWidget(IDC_BUTTON_FIND)->font());
    const double character =
        metrics.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyz")) / 26.0;
    const auto geometry = [&](int id) { return dlg.ControlWidget(id)->geometry(); };
    // Find is 38 units wide: nine and a half characters. A label 8 units high is one line.
    EXPECT_NEAR(geometry(IDC_BUTTON_FIND).width(), 38 / 4.0 * character, 2.0);
    EXPECT_NEAR(geometry(IDC_BUTTON_FIND).height(), 14 / 8.0 * metrics.height(), 1.0);
    EXPECT_NEAR(geometry(IDC_LABEL_END).top(), 37 / 8.0 * metrics.height(), 1.0);
    // Find and the lists end at 149 units; the labels and the answer start at 7; the start
    // label and list stand at 6.
    EXPECT_EQ(geometry(IDC_BUTTON_FIND).right(), geometry(IDC_COMBO_START).right());
    EXPECT_EQ(geometry(IDC_COMBO_END).right(), geometry(IDC_COMBO_START).right());
    EXPECT_EQ(geometry(IDC_EDIT_RESULT).left(), geometry(IDC_LABEL_START).left());
    EXPECT_EQ(geometry(IDC_LABEL_START).top(), geometry(IDC_COMBO_START).top());
    EXPECT_LT(geometry(IDC_LABEL_START).right(), geometry(IDC_COMBO_START).left());

    // The answer box ends inside a handheld-sized window, with at least three lines, and takes the
    // window's width.
    QWidget* answer = dlg.ControlWidget(IDC_EDIT_RESULT);
    const auto bottomInWindow = [&] {
        return answer->mapTo(dlg.Window(), QPoint(0, answer->height())).y();
    };
    EXPECT_LE(bottomInWindow(), dlg.Window()->height());
    EXPECT_GE(answer->height(), 3 * metrics.height());
    EXPECT_GE(answer->mapTo(dlg.Window(), QPoint(answer->width(), 0)).x(),
              dlg.Window()->width() - 2 * character);
    // In a taller window it reaches further down, more than its 90 units, to the bottom margin;
    // in a wider one, it takes the window's width.
    dlg.Window()->resize(240, 480);
    guitest::Settle();
    EXPECT_GT(answer->height(), 90 / 8.0 * metrics.height());
    EXPECT_LT(bottomInWindow(), dlg.Window()->height());
    EXPECT_GE(bottomInWindow(), dlg.Window()->height() - 2 * character);
    guitest::SaveScreenshot(dlg.Window(), "find-trip-tall-window");
    dlg.Window()->resize(400, 320);
    guitest::Settle();
    EXPECT_GE(answer->mapTo(dlg.Window(), QPoint(answer->width(), 0)).x(), 400 - 2 * character);
    EXPECT_LE(answer->mapTo(dlg.Window(), QPoint(answer->width(), 0)).x(), 400);
    guitest::SaveScreenshot(dlg.Window(), "find-trip-wide-window");
    dlg.Window()->resize(240, 320);
    guitest::Settle();
    // A drop-down list is one line high when closed.
    EXPECT_LT(geometry(IDC_COMBO_START).height(), 2 * metrics.height());
    // No two visible controls overlap.
    std::vector<std::pair<int, QRect>> shown;
    for (int id : {IDC_LABEL_START, IDC_LABEL_END, IDC_COMBO_START, IDC_COMBO_END, IDC_BUTTON_FIND,
                   IDC_LABEL_START_ROUTES, IDC_STATIC_START_ROUTES, IDC_LABEL_END_ROUTES,
                   IDC_STATIC_END_ROUTES, IDC_CHECK_SUGGEST, IDC_EDIT_RESULT}) {
        shown.emplace_back(id, geometry(id));
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            EXPECT_FALSE(shown[i].second.intersects(shown[j].second))
                << shown[i].first << " overlaps " << shown[j].first;
        }
    }
}

TEST(Dialog, AShortLabelKeepsItsWholeTextOnOneLine) {
    DlgCity dlg; // "Thành phố" is wider than the 35 units its template gives it
    ASSERT_TRUE(dlg.Create());
    auto* label = qobject_cast<QLabel*>(dlg.ControlWidget(IDC_STATIC));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Thành phố");
    EXPECT_FALSE(label->wordWrap());
    EXPECT_GE(label->contentsRect().width(),
              QFontMetrics(label->font()).horizontalAdvance(label->text()));
    EXPECT_LT(label->geometry().right(), dlg.ControlWidget(IDC_COMBO_CITY)->geometry().left());
}

TEST(MessageBox, ScriptedBoxesAreRecordedAndAnswered) {
    guitest::ScriptedMessages messages;
    EXPECT_EQ(AfxMessageBox(u"There is no path!", MB_OK), IDOK);
    platform::MessageBox::SetNextAnswer(IDCANCEL);
    EXPECT_EQ(AfxMessageBox(u"Không có đường đi"), IDCANCEL);
    EXPECT_EQ(AfxMessageBox(u"again"), IDOK);
    EXPECT_EQ(messages.Take(),
              (std::vector<std::string>{"There is no path!", "Không có đường đi", "again"}));
    EXPECT_TRUE(messages.Take().empty());
}

TEST(MessageBox, ShownForRealItHasTheTitleAndOneOkButton) {
    QString title;
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(top); box != nullptr && box->isVisible()) {
                title = box->windowTitle();
                for (QAbstractButton* button : box->buttons()) {
                    buttons << button->text();
                }
                guitest::SaveScreenshot(box, "message-box");
                QTest::keyClick(box, Qt::Key_Return);
            }
        }
    });
    EXPECT_EQ(AfxMessageBox(u"There is no path!"), IDOK);
    EXPECT_EQ(title, "Nalvo");
    EXPECT_EQ(buttons, QStringList{"OK"});
}

TEST(WaitCursor, IsUpForItsScopeWhicheverWayItIsLeft) {
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        CWaitCursor wait;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    try {
        CWaitCursor wait;
        throw std::runtime_error("out of memory");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ProgramFile, IsTheRunningProgramWithItsFolder) {
    const std::optional<std::string> self = platform::GetModuleFileName();
    ASSERT_TRUE(self.has_value());
    EXPECT_EQ(*self, std::filesystem::read_symlink("/proc/self/exe").string());
    const std::string folder = platform::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder + std::filesystem::path(*self).filename().string(), *self);

    // Any length: a program deep in folders keeps its whole path.
    const std::string deep = "/" + std::string(300, 'd') + "/bin/nalvo";
    platform::SetModuleFileNameForTesting(deep);
    EXPECT_EQ(platform::ProgramFolder(), "/" + std::string(300, 'd') + "/bin/");
    platform::SetModuleFileNameForTesting(std::nullopt);
}

} // namespace
