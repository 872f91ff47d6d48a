/*
 * Starts the application and works it as a user would, by menu entries, toolbar clicks, keys and
 * command ids, then reads the result back from the window, the document and the dialogs. A
 * ModalScript must exist before the command that opens a dialog: its callback answers the dialog
 * while the command is still running, and Seen then gives the template ids in the order they came.
 * The shell tests share a fixture that builds a fresh application for each test. The later tests
 * check the About box by screen shape, the picture's place in the view, and the bitmap and icon
 * resources.
 */
#include "base/StringOps.h"
#include "platform/DialogWindow.h"
#include "platform/Resource.h"
#include "platform/System.h"
#include "testing/TestSupport.h"
#include "tests/ui/GuiTest.h"
#include "ui/DlgBusPath.h"
#include "ui/DlgFindBusPath.h"
#include "ui/MainFrm.h"
#include "ui/Nalvo.h"
#include "ui/NalvoDoc.h"
#include "ui/NalvoView.h"
#include "ui/resource.h"

#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using guitest::Entries;
using guitest::ModalScript;
using guitest::SaveScreenshot;

// The application as the user starts it: the main window up, nothing loaded.
class Shell : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests may use `frame` without
    // checking it. The window must be exposed before its geometry means anything, and active
    // before it can take key presses.
    void SetUp() override {
        ASSERT_TRUE(app.InitInstance({}));
        frame = app.MainFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    }

    void Command(int id) { frame->OnCommand(id); }
    // Matches the whole text of an entry exactly, accents included; null if the popup or the entry
    // is missing.
    QAction* MenuItem(const QString& text) {
        QMenu* popup = frame->CommandBar().PopupOf(IDM_MENU);
        if (popup == nullptr) {
            return nullptr;
        }
        for (QAction* action : popup->actions()) {
            if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }
    // Chooses the city of the sample cities named `city` through the menu.
    void ChooseCity(const std::string& city) {
        // An ASSERT in the callback returns from the callback only, not from the test, so the
        // check of Seen below still runs.
        ModalScript script([&](CDialog& dlg) {
            const std::vector<std::string> cities = Entries(dlg, IDC_COMBO_CITY);
            const auto it = std::find(cities.begin(), cities.end(), city);
            ASSERT_NE(it, cities.end());
            dlg.ChooseEntry(IDC_COMBO_CITY, static_cast<int>(it - cities.begin()));
            dlg.PressButton(IDOK);
        });
        QAction* item = MenuItem(QStringLiteral("Thành phố"));
        ASSERT_NE(item, nullptr);
        item->trigger();
        EXPECT_EQ(script.Seen(), std::vector<int>{IDD_DLGCITY});
    }

    // Built before `messages` and destroyed after it, so `messages` is already in place when SetUp
    // calls InitInstance.
    CNalvoApp app;
    // Borrowed from `app` in SetUp; the fixture doesn't delete it.
    CMainFrame* frame = nullptr;
    guitest::ScriptedMessages messages;
};

TEST_F(Shell, MainWindowShowsThePictureAndTheMenuBarAtTheBottom) {
    EXPECT_EQ(frame->windowTitle(), "Nalvo — Chưa chọn thành phố");
    EXPECT_EQ(frame->size(), QSize(240, 320));
    EXPECT_TRUE(frame->View()->Graph().m_paths.empty());
    QToolBar* bar = frame->CommandBar().GetSafeHwnd();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(frame->toolBarArea(bar), Qt::BottomToolBarArea);
    QToolButton* newButton = frame->CommandBar().Button(ID_FILE_NEW);
    QToolButton* menuButton = frame->CommandBar().Button(IDM_MENU);
    ASSERT_NE(newButton, nullptr);
    ASSERT_NE(menuButton, nullptr);
    EXPECT_EQ(newButton->text(), "New");
    EXPECT_EQ(menuButton->text(), "Menu");
    // The two buttons must lie in different halves of the bar: on a bar 240 wide, New ends before
    // 120 and Menu begins after it.
    EXPECT_LT(newButton->geometry().right(), bar->width() / 2);
    EXPECT_GT(menuButton->geometry().left(), bar->width() / 2);
    EXPECT_GE(bar->mapTo(frame, QPoint(0, 0)).y(), frame->View()->geometry().bottom());

    QMenu* popup = frame->CommandBar().PopupOf(IDM_MENU);
    ASSERT_NE(popup, nullptr);
    // Text and command id are compared as one ordered list, so an extra, missing or moved entry
    // fails as well as a wrong id.
    std::vector<std::pair<std::string, int>> items;
    for (QAction* action : popup->actions()) {
        items.emplace_back(action->text().toStdString(), action->data().toInt());
    }
    EXPECT_EQ(items, (std::vector<std::pair<std::string, int>>{{"Thành phố", ID_CITY},
                                                               {"Danh sách tuyến", ID_BUSPATH},
                                                               {"Tìm lộ trình", ID_FINDBUSPATH},
                                                               {"Thoát", IDM_EXIT}}));
    SaveScreenshot(frame, "main-window");
    // The menu rises from the bar, ending at the button's right edge.
    QTest::mouseClick(menuButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    guitest::Settle();
    // The popup is a window of its own with its geometry in screen coordinates, so the button has
    // to be mapped to the screen before the two are compared.
    const QRect button(menuButton->mapToGlobal(QPoint(0, 0)), menuButton->size());
    // QRect::bottom() is the last row inside the rectangle: a button whose top is 300 needs a
    // popup ending at 299, touching it without overlap.
    EXPECT_EQ(popup->geometry().bottom(), button.top() - 1);
    EXPECT_EQ(popup->geometry().right(), button.right());
    SaveScreenshot(popup, "main-menu");
    popup->close();
}

TEST_F(Shell, EveryMenuCommandWorksAsTheUserMeetsIt) {
    ChooseCity("HaNoi.txt");
    // Held by reference, so the count taken after the dialogs have closed reads the live graph and
    // not an earlier copy.
    const BUS::BusGraph& graph = frame->View()->Graph();
    EXPECT_EQ(graph.m_stopNames.size(), 114u);

    ModalScript routes([](CDialog& dlg) {
        EXPECT_EQ(dlg.TemplateId(), IDD_DLGBUSPATH);
        EXPECT_EQ(Entries(dlg, IDC_COMBO_ROUTE).front(), "1: Bến xe Gia Lâm-Bến xe Yên Nghĩa");
        SaveScreenshot(dlg.Window(), "menu-route-list");
        dlg.PressButton(IDOK);
    });
    MenuItem(QStringLiteral("Danh sách tuyến"))->trigger();
    EXPECT_EQ(routes.Seen(), std::vector<int>{IDD_DLGBUSPATH});

    ModalScript trip([](CDialog& dlg) {
        // The cast to a reference throws if some other dialog comes up, so the steps below can't
        // run against the wrong one.
        auto& find = dynamic_cast<DlgFindBusPath&>(dlg);
        const std::vector<std::string> stops = Entries(dlg, IDC_COMBO_START);
        // Turns a stop name into its place in the list as shown; a name that isn't there gives
        // stops.size(), one past the last entry.
        const auto at = [&](const std::string& name) {
            return static_cast<int>(std::find(stops.begin(), stops.end(), name) - stops.begin());
        };
        ASSERT_TRUE(find.ChooseEntry(IDC_COMBO_START, at("Bờ Hồ")));
        ASSERT_TRUE(find.ChooseEntry(IDC_COMBO_END, at("Sân bay Nội Bài")));
        ASSERT_TRUE(find.PressButton(IDC_BUTTON_FIND));
        EXPECT_EQ(guitest::ControlText(dlg, IDC_STATIC_START_ROUTES), "3,14");
        const std::string answer = guitest::ControlText(dlg, IDC_EDIT_RESULT);
        // rfind with position 0 can match only at the very start, which makes this a prefix test:
        // the rest of the answer may vary.
        EXPECT_EQ(
            answer.rfind("Lộ trình:\r\nTuyến: 3\r\nBờ Hồ,Trần Khánh Dư\r\nChuyển tuyến: 86\r\n", 0),
            0u)
            << answer;
        // The picture of this state is the one the README shows.
        SaveScreenshot(dlg.Window(), "find-trip-hanoi");
        dlg.PressButton(IDOK);
    });
    MenuItem(QStringLiteral("Tìm lộ trình"))->trigger();
    EXPECT_EQ(trip.Seen(), std::vector<int>{IDD_DLGFINDBUSPATH});
    EXPECT_EQ(graph.m_stopNames.size(), 114u) << "the dialogs only read the network";

    ModalScript none([](CDialog&) { ADD_FAILURE() << "Exit opens no dialog"; });
    MenuItem(QStringLiteral("Thoát"))->trigger();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(messages.Take().empty());
}

// With no city loaded, the route list and find-trip commands first ask for the city, as the
// city command does; cancelled, they open nothing. The title names the city loaded.
TEST_F(Shell, DialogsBeforeAnyCityFirstAskForTheCity) {
    EXPECT_EQ(frame->windowTitle(), "Nalvo — Chưa chọn thành phố");
    {
        // The enclosing block ends this script before the next one is made. Both commands run
        // under it, and each must bring up the city dialog once and, after Cancel, nothing of its
        // own.
        ModalScript cancel([](CDialog& dlg) {
            EXPECT_EQ(dlg.TemplateId(), IDD_DLGCITY);
            SaveScreenshot(dlg.Window(), "shell-city-first");
            dlg.EndDialog(IDCANCEL);
        });
        Command(ID_FINDBUSPATH);
        Command(ID_BUSPATH);
        EXPECT_EQ(cancel.Seen(), (std::vector<int>{IDD_DLGCITY, IDD_DLGCITY}));
    }
    EXPECT_TRUE(frame->View()->Graph().m_stopNames.empty());
    EXPECT_EQ(frame->windowTitle(), "Nalvo — Chưa chọn thành phố");

    std::vector<std::string> routes;
    // Called once for each dialog, so it branches on the template: the city dialog gets Hà Nội and
    // OK, the route list has its entries copied out before OK, and the find-trip dialog just gets
    // OK. The early return keeps OK from being pressed twice on the city dialog.
    ModalScript choose([&](CDialog& dlg) {
        if (dlg.TemplateId() == IDD_DLGCITY) {
            dlg.ChooseEntry(IDC_COMBO_CITY, guitest::EntryOf(dlg, IDC_COMBO_CITY, "HaNoi.txt"));
            dlg.PressButton(IDOK);
            return;
        }
        if (dlg.TemplateId() == IDD_DLGBUSPATH) {
            routes = Entries(dlg, IDC_COMBO_ROUTE);
        }
        dlg.PressButton(IDOK);
    });
    Command(ID_BUSPATH);
    EXPECT_EQ(choose.Seen(), (std::vector<int>{IDD_DLGCITY, IDD_DLGBUSPATH}));
    // Fatal, because front() on an empty vector is undefined.
    ASSERT_FALSE(routes.empty());
    EXPECT_EQ(routes.front(), "1: Bến xe Gia Lâm-Bến xe Yên Nghĩa");
    EXPECT_EQ(frame->windowTitle(), "Nalvo — Hà Nội");
    SaveScreenshot(frame, "main-window-hanoi");
    // Loaded, the commands open their dialogs at once.
    Command(ID_FINDBUSPATH);
    // Seen adds up over the script's life: the first two ids belong to the command above, and a
    // second IDD_DLGCITY would mean that the city was asked for again.
    EXPECT_EQ(choose.Seen(), (std::vector<int>{IDD_DLGCITY, IDD_DLGBUSPATH, IDD_DLGFINDBUSPATH}));
    Command(IDM_EXIT);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(messages.Take().empty());
}

TEST_F(Shell, NewKeepsTheCityAndEditKeysDoNothing) {
    ChooseCity("CanTho.txt");
    const std::size_t stops = frame->View()->Graph().m_stopNames.size();
    ASSERT_GT(stops, 0u);
    // The baseline for counting New: the click makes it generation + 1, Ctrl+N makes it generation
    // + 2, and the four edit keys must leave it there.
    const int generation = app.Document()->Generation();

    EXPECT_EQ(frame->View()->Notice(), "");
    QTest::mouseClick(frame->CommandBar().Button(ID_FILE_NEW), Qt::LeftButton);
    EXPECT_EQ(app.Document()->Generation(), generation + 1);
    // New says what it did, over the picture, for a few seconds.
    EXPECT_EQ(frame->View()->Notice(), "Đã làm mới. Vẫn dùng thành phố Cần Thơ.");
    // Looked up by its Qt object name, so renaming the label in the view breaks this test.
    auto* notice = frame->View()->findChild<QLabel*>(QStringLiteral("notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(frame->View()->rect().contains(notice->geometry()));
    SaveScreenshot(frame, "main-window-new-notice");
    // Polls and returns as soon as the label is hidden; 6000 ms is the longest the notice may
    // stay, not a fixed wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notice->isVisible(); }, 6000));
    EXPECT_EQ(frame->View()->Notice(), "");
    // The keys go to the main window once it is active again after the city dialog.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QTest::keyClick(frame, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(app.Document()->Generation(), generation + 2);
    {
        // Fails on any dialog, and lives only in this block so that the route list below can have
        // a script of its own.
        ModalScript none([](CDialog&) { ADD_FAILURE() << "an edit key opened a dialog"; });
        for (const Qt::Key key : {Qt::Key_Z, Qt::Key_X, Qt::Key_C, Qt::Key_V}) {
            QTest::keyClick(frame, key, Qt::ControlModifier);
        }
    }
    EXPECT_EQ(app.Document()->Generation(), generation + 2);
    EXPECT_EQ(frame->View()->Graph().m_stopNames.size(), stops);
    EXPECT_TRUE(frame->isVisible());

    // Stays 0 unless the callback runs on a dialog with routes in it, so the check below also
    // shows that the dialog opened.
    std::size_t routes = 0;
    ModalScript script([&](CDialog& dlg) {
        routes = Entries(dlg, IDC_COMBO_ROUTE).size();
        dlg.PressButton(IDOK);
    });
    Command(ID_BUSPATH);
    EXPECT_GT(routes, 0u);
    EXPECT_EQ(frame->windowTitle(), "Nalvo — Cần Thơ");
    SaveScreenshot(frame, "main-window-after-new");
}

TEST_F(Shell, NewWithoutACitySaysThatNoneIsChosen) {
    Command(ID_FILE_NEW);
    EXPECT_EQ(frame->View()->Notice(), "Đã làm mới. Chưa chọn thành phố.");
    EXPECT_TRUE(frame->View()->Graph().m_stopNames.empty());
}

struct AboutCase {
    const char* name;
    QSize screen;
    int layout; // the template whose places the controls take
};

// Not built on Shell: each row makes its own application in the test body.
class AboutBox : public ::testing::TestWithParam<AboutCase> {};

TEST_P(AboutBox, TakesTheLayoutOfTheScreenShape) {
    const AboutCase& row = GetParam();
    CNalvoApp app;
    ASSERT_TRUE(app.InitInstance({}));
    // These three are filled in by the script while the box is open and compared after the command
    // returns, when the box has been closed.
    QRect text;
    QRect expected;
    QRect other;
    ModalScript script([&](CDialog& dlg) {
        // The new size must be in effect before any position is read, as both the control's place
        // and ToPixels are taken from the resized window.
        dlg.Window()->resize(row.screen);
        guitest::Settle();
        auto* window = static_cast<DialogWindow*>(dlg.Window());
        // Where the given template would put the text in this window, in pixels; (-1, -1) if the
        // template has no such control.
        const auto place = [&](int templateId) {
            const platform::DialogTemplate* layout = platform::FindDialogTemplate(templateId);
            for (const platform::ControlTemplate& control : layout->controls) {
                if (control.id == IDC_ABOUT_TEXT) {
                    return window->ToPixels(control.rect).topLeft();
                }
            }
            return QPoint(-1, -1);
        };
        text = dlg.ControlWidget(IDC_ABOUT_TEXT)->geometry();
        // Only the top-left corner is compared; the 1 by 1 size is a filler.
        expected = QRect(place(row.layout), QSize(1, 1));
        other = QRect(place(row.layout == IDD_ABOUTBOX ? IDD_ABOUTBOX_WIDE : IDD_ABOUTBOX),
                      QSize(1, 1));
        EXPECT_EQ(guitest::ControlText(dlg, IDC_ABOUT_TEXT), "Nalvo Version 1.0");
        EXPECT_EQ(dlg.GetWindowText(), u"About Nalvo");
        auto* icon = qobject_cast<QLabel*>(dlg.ControlWidget(IDC_ABOUT_ICON));
        ASSERT_NE(icon, nullptr);
        EXPECT_FALSE(icon->pixmap().isNull());
        SaveScreenshot(dlg.Window(), std::string("about-") + row.name);
        dlg.PressButton(IDOK);
    });
    // The popup's four entries include no About, so the command goes straight to the application.
    app.OnCmdMsg(ID_APP_ABOUT);
    EXPECT_EQ(script.Seen(), std::vector<int>{IDD_ABOUTBOX});
    EXPECT_EQ(text.topLeft(), expected.topLeft());
    // Had both templates put the text in the same place, the match above would not tell which
    // layout was used.
    EXPECT_NE(expected.topLeft(), other.topLeft());
}

// The square row settles the tie: at 300 by 300 the wide layout is taken, as it is at 320 by 240.
INSTANTIATE_TEST_SUITE_P(Rows, AboutBox,
                         ::testing::Values(AboutCase{"Portrait", QSize(240, 320), IDD_ABOUTBOX},
                                           AboutCase{"Wide", QSize(320, 240), IDD_ABOUTBOX_WIDE},
                                           AboutCase{"Square", QSize(300, 300), IDD_ABOUTBOX_WIDE}),
                         testsupport::CaseName());

// A negative corner means that the picture is cut on that side.
struct PictureCase {
    const char* name;
    QSize client;
    QPoint corner; // where the picture's top-left pixel lands
};

class Picture : public ::testing::TestWithParam<PictureCase> {};

// The picture is drawn at its own size, centred, halves truncated toward zero.
TEST_P(Picture, IsCentredAndCutOnItsSides) {
    const PictureCase& row = GetParam();
    EXPECT_EQ(CNalvoView::PicturePosition(QRect(QPoint(0, 0), row.client), QSize(184, 128)),
              row.corner);
    // Both images are brought to the same format so that their pixel values can be compared
    // directly.
    const QImage picture = platform::LoadBitmap(IDB_BUS).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QSize(184, 128));
    // The view stands alone here, with no frame or document; grab() renders it without showing it.
    CNalvoView view;
    view.resize(row.client);
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), row.client);
    guitest::SaveScreenshot(&view, std::string("picture-") + row.name);
    int compared = 0;
    // Samples every fifth column and seventh row instead of every pixel.
    for (int y = 0; y < row.client.height(); y += 7) {
        for (int x = 0; x < row.client.width(); x += 5) {
            // Maps a view pixel back into the picture: with the corner at (28, 83), view pixel
            // (30, 84) shows picture pixel (2, 1). Points that fall outside the picture must have
            // the window colour.
            const QPoint source = QPoint(x, y) - row.corner;
            if (picture.rect().contains(source)) {
                ASSERT_EQ(shown.pixel(x, y), picture.pixel(source)) << "at " << x << "," << y;
                ++compared;
            } else {
                ASSERT_EQ(QColor(shown.pixel(x, y)), view.palette().color(QPalette::Window))
                    << "at " << x << "," << y;
            }
        }
    }
    // Guards against passing with hardly a picture pixel compared. The smallest view, 100 by 60,
    // lies wholly inside the picture and gives 20 columns by 9 rows, 180 samples.
    EXPECT_GT(compared, 100);
}

// Each corner is (client - picture) / 2: 240 gives (240 - 184) / 2 = 28, 183 gives -1 / 2 = 0, and
// 181 gives -3 / 2 = -1. Rounding down instead would give -1 and -2 for the last two.
INSTANTIATE_TEST_SUITE_P(
    Rows, Picture,
    ::testing::Values(PictureCase{"Handheld", QSize(240, 294), QPoint(28, 83)},
                      PictureCase{"OneNarrower", QSize(183, 200), QPoint(0, 36)},
                      PictureCase{"ThreeNarrower", QSize(181, 127), QPoint(-1, 0)},
                      PictureCase{"Smaller", QSize(100, 60), QPoint(-42, -34)}),
    testsupport::CaseName());

TEST(Pictures, BitmapAndIconHaveTheirSizesAndDepth) {
    QFile file(QStringLiteral(":/nalvo/bus130.bmp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bmp = file.readAll();
    // Reads a little-endian number by starting from its highest byte: the bytes 184, 0, 0, 0 give
    // 184.
    const auto le = [&](int at, int bytes) {
        unsigned value = 0;
        for (int i = bytes - 1; i >= 0; --i) {
            value = value * 256 + static_cast<unsigned char>(bmp.at(at + i));
        }
        return value;
    };
    // 14 bytes of file header, 40 of info header, then 184 * 3 = 552 bytes for each of 128 rows,
    // 70656 in all. 552 is a multiple of 4, so the rows need no padding. Fatal, since the reads
    // below index into these bytes.
    ASSERT_EQ(bmp.size(), 14 + 40 + 70656);
    EXPECT_EQ(bmp.left(2), "BM");
    EXPECT_EQ(le(10, 4), 54u);  // pixels right after the two headers
    EXPECT_EQ(le(14, 4), 40u);  // a 40-byte info header
    EXPECT_EQ(le(18, 4), 184u); // width
    EXPECT_EQ(le(22, 4), 128u); // positive height: rows bottom-up
    EXPECT_EQ(le(28, 2), 24u);  // bits per pixel
    EXPECT_EQ(le(30, 4), 0u);   // uncompressed
    const QList<QSize> sizes = platform::LoadIcon(IDR_MAINFRAME).availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
}

} // namespace
