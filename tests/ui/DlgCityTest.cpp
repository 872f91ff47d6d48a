/*
 * Drives the view's city command against a temporary program folder and storage card, then reads
 * back which network ended up loaded. Tests put city files into the folder, call OnCity, and
 * answer the dialog it may open through a ModalScript callback. Because each file holds a single
 * route with its own number, the joined route numbers show where the network came from. The
 * remaining tests check how a file name becomes a displayed city name and which data folder is
 * chosen.
 */
#include "ui/DlgCity.h"

#include "platform/System.h"
#include "testing/TestSupport.h"
#include "tests/ui/GuiTest.h"
#include "ui/CityName.h"
#include "ui/NalvoView.h"
#include "ui/resource.h"

#include <QGuiApplication>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using guitest::Entries;
using guitest::ModalScript;
using guitest::SaveScreenshot;
using guitest::Selection;

// A program folder of its own (program file "nalvo", cities in Data/) and a storage card whose
// two fixed route files hold routes 90 and 91. Each city file holds one route; the network is
// told by its route numbers.
class CityCommand : public ::testing::Test {
protected:
    // The view member is already constructed when this runs, so the card path and program name
    // reach only what is looked up afterwards, such as during OnCity.
    void SetUp() override {
        ASSERT_EQ(::setenv("NALVO_STORAGE_CARD", card.Path().c_str(), 1), 0);
        card.Write("Di.txt", testsupport::Utf16RouteFile("90\tDi - Card\n"));
        card.Write("Ve.txt", testsupport::Utf16RouteFile("91\tVe - Card\n"));
        platform::SetModuleFileNameForTesting((program.Path() / "nalvo").string());
    }
    // The environment variable and the module file name belong to the whole process, so both are
    // reset here or later tests would inherit them. The cursor check runs after every test of the
    // fixture, including those that cancel or fail to load.
    void TearDown() override {
        platform::SetModuleFileNameForTesting(std::nullopt);
        ::unsetenv("NALVO_STORAGE_CARD");
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor was left up";
    }

    void MakeData() { std::filesystem::create_directories(program.Path() / "Data"); }
    // Creates Data/ itself, so a test that adds a city needs no separate MakeData call; creating
    // the folder again is harmless.
    void City(const std::string& name, int route) {
        MakeData();
        program.Write("Data/" + name,
                      testsupport::Utf16RouteFile(std::to_string(route) + "\tFirst - Last\n"));
    }
    // Joins the route numbers with commas in the graph's own order: the card's two routes give
    // "90,91", and a graph without routes gives an empty string.
    std::string Network() {
        std::string numbers;
        for (const auto& path : view.Graph().m_paths) {
            if (!numbers.empty()) {
                numbers += ',';
            }
            numbers += std::to_string(path->m_nNumber);
        }
        return numbers;
    }

    testsupport::TempDir program;
    testsupport::TempDir card;
    // Declared last, so it is destroyed before the two folder objects.
    CNalvoView view;
};

struct NoChoiceCase {
    const char* name;
    std::vector<std::pair<std::string, int>> cities;
    std::vector<std::string> folders; // folders inside Data/
    // Matters only for rows without cities or folders, since adding either one creates Data/
    // anyway.
    bool dataFolder;
    std::string network;
};

// CityCommand is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class CityWithoutChoice : public CityCommand, public ::testing::WithParamInterface<NoChoiceCase> {};

// One city file loads at once; none leaves the storage card's network. No dialog either way.
TEST_P(CityWithoutChoice, LoadsWithoutADialog) {
    const NoChoiceCase& row = GetParam();
    if (row.dataFolder) {
        MakeData();
    }
    for (const auto& [name, route] : row.cities) {
        City(name, route);
    }
    for (const std::string& folder : row.folders) {
        std::filesystem::create_directories(program.Path() / "Data" / folder);
    }
    ModalScript script([](CDialog&) { ADD_FAILURE() << "no dialog expected"; });
    view.OnCity();
    EXPECT_TRUE(script.Seen().empty());
    EXPECT_EQ(Network(), row.network);
    // The same command again gives the same network.
    view.OnCity();
    EXPECT_EQ(Network(), row.network);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CityWithoutChoice,
    ::testing::Values(
        NoChoiceCase{"OneCity", {{"Alpha.txt", 1}}, {}, true, "1"},
        NoChoiceCase{
            "FolderNamedTxtIsSkipped", {{"Alpha.txt", 1}}, {"Old.txt", "New.TXT"}, true, "1"},
        NoChoiceCase{"NameWithSemicolon", {{"Hà;Nội.txt", 4}}, {}, true, "4"},
        NoChoiceCase{"OtherFilesOnly", {{"notes.md", 5}}, {"Old.txt"}, true, "90,91"},
        NoChoiceCase{"EmptyData", {}, {}, true, "90,91"},
        NoChoiceCase{"NoData", {}, {}, false, "90,91"}),
    testsupport::CaseName());

// The files are written out of order, so the listing has to be sorted. Lower-case beta comes
// before Gamma, which a plain byte order would reverse, and Ánh comes after the unaccented names.
TEST_F(CityCommand, SeveralCitiesAreOfferedSortedWithTheFirstSelected) {
    City("beta.txt", 2);
    City("Gamma.txt", 3);
    City("Ánh.txt", 6);
    City("Alpha.txt", 1);
    // Starts as true so that the check below also fails if the dialog never opens and the callback
    // never runs.
    bool cursorWhileWaiting = true;
    ModalScript script([&](CDialog& dlg) {
        cursorWhileWaiting = QGuiApplication::overrideCursor() != nullptr;
        EXPECT_EQ(dlg.GetWindowText(), u"Thành phố");
        EXPECT_EQ(guitest::ControlText(dlg, IDC_STATIC), "Thành phố");
        EXPECT_EQ(Entries(dlg, IDC_COMBO_CITY),
                  (std::vector<std::string>{"Alpha.txt", "beta.txt", "Gamma.txt", "Ánh.txt"}));
        EXPECT_EQ(Selection(dlg, IDC_COMBO_CITY), 0);
        SaveScreenshot(dlg.Window(), "city-choice");
        dlg.PressButton(IDOK);
    });
    view.OnCity();
    EXPECT_EQ(script.Seen(), std::vector<int>{IDD_DLGCITY});
    EXPECT_FALSE(cursorWhileWaiting) << "the wait cursor was up while the dialog waited";
    EXPECT_EQ(Network(), "1");
}

TEST_F(CityCommand, TheCityChosenIsLoaded) {
    City("Alpha.txt", 1);
    City("Beta.txt", 2);
    ModalScript script([](CDialog& dlg) {
        // A failed ASSERT leaves only this lambda, so OK would not be pressed; the test body
        // itself carries on.
        ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_CITY, 1));
        SaveScreenshot(dlg.Window(), "city-choice-second");
        dlg.PressButton(IDOK);
        EXPECT_EQ(dynamic_cast<DlgCity&>(dlg).m_city, u"Beta.txt");
    });
    view.OnCity();
    EXPECT_EQ(Network(), "2");
}

// The dialog opens on the city loaded, so that OK alone keeps it; with none loaded, on the first.
TEST_F(CityCommand, OpensOnTheCityLoaded) {
    City("Alpha.txt", 1);
    City("Beta.txt", 2);
    City("CanTho.txt", 3);
    std::vector<int> opened;
    ModalScript choose([&](CDialog& dlg) {
        opened.push_back(Selection(dlg, IDC_COMBO_CITY));
        // Only the first opening picks an entry; later ones press OK on whatever the dialog
        // preselected, which is what the test records.
        if (opened.size() == 1) {
            dlg.ChooseEntry(IDC_COMBO_CITY, 1);
        }
        SaveScreenshot(dlg.Window(),
                       "city-choice-opens-on-loaded-" + std::to_string(opened.size()));
        dlg.PressButton(IDOK);
    });
    view.OnCity();
    EXPECT_EQ(Network(), "2");
    EXPECT_EQ(view.CityName(), u"Beta");
    view.OnCity(); // OK alone
    EXPECT_EQ(Network(), "2");
    EXPECT_EQ(opened, (std::vector<int>{0, 1}));
    EXPECT_EQ(view.CityFile(), u"Beta.txt");
    // Alpha and CanTho remain, so there is still a choice to offer and the dialog opens a third
    // time.
    std::filesystem::remove(program.Path() / "Data" / "Beta.txt");
    view.OnCity(); // the loaded city's file is gone: the first entry
    EXPECT_EQ(opened, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(Network(), "1");
    EXPECT_EQ(view.CityName(), u"Alpha");
}

// hai_phong.TXT shows that case and the underscore do not prevent a match. A bare ".txt" is kept
// whole, as removing the extension would leave nothing to show.
TEST(CityName, KnownCitiesInVietnameseOtherFilesByTheirName) {
    const std::vector<std::pair<CString, CString>> names = {{u"HaNoi.txt", u"Hà Nội"},
                                                            {u"HoChiMinh.txt", u"Hồ Chí Minh"},
                                                            {u"hai_phong.TXT", u"Hải Phòng"},
                                                            {u"CanTho.txt", u"Cần Thơ"},
                                                            {u"DaNang.txt", u"Đà Nẵng"},
                                                            {u"Alpha.txt", u"Alpha"},
                                                            {u"Huế cũ.txt", u"Huế cũ"},
                                                            {u"notes", u"notes"},
                                                            {u".txt", u".txt"}};
    for (const auto& [file, shown] : names) {
        EXPECT_EQ(CityDisplayName(file), shown) << testsupport::Utf8(file);
    }
}

// Beta is loaded first so that "2" differs from both the card's "90,91" and Alpha's "1".
TEST_F(CityCommand, CancelKeepsTheNetworkThatWasLoaded) {
    City("Alpha.txt", 1);
    City("Beta.txt", 2);
    ModalScript choose([](CDialog& dlg) {
        dlg.ChooseEntry(IDC_COMBO_CITY, 1);
        dlg.PressButton(IDOK);
    });
    view.OnCity();
    ASSERT_EQ(Network(), "2");
    const struct {
        const char* how;
        std::function<void(CDialog&)> cancel;
    } ways[] = {{"Esc", [](CDialog& dlg) { QTest::keyClick(dlg.Window(), Qt::Key_Escape); }},
                {"close box", [](CDialog& dlg) { dlg.Window()->close(); }},
                {"left open", [](CDialog&) {}}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        int endCode = 0;
        ModalScript cancel([&](CDialog& dlg) {
            // Selects Alpha before cancelling, so a choice wrongly accepted would show up as
            // network "1".
            dlg.ChooseEntry(IDC_COMBO_CITY, 0);
            way.cancel(dlg);
            endCode = dlg.GetEndCode();
        });
        view.OnCity();
        EXPECT_EQ(Network(), "2");
        // In the "left open" case the end code is read before anything has closed the dialog, so
        // only the network is checked.
        if (std::string(way.how) != "left open") {
            EXPECT_EQ(endCode, IDCANCEL);
        }
    }
}

TEST_F(CityCommand, ACityFileThatCannotBeReadLeavesAnEmptyNetwork) {
    City("Alpha.txt", 1);
    City("Beta.txt", 2);
    ModalScript script([&](CDialog& dlg) {
        // The file disappears after the list was filled, so OK accepts a name that can no longer
        // be opened. The result is an empty network, not a fallback to the card's routes.
        std::filesystem::remove(program.Path() / "Data" / "Alpha.txt");
        dlg.PressButton(IDOK);
    });
    view.OnCity();
    EXPECT_EQ(Network(), "");
    EXPECT_TRUE(view.Graph().m_stopNames.empty());
}

// The folders are created step by step because each expectation depends on what exists so far:
// with neither, the path beside the program is returned; with only the installed one, that is
// used; with both, the one beside the program wins.
TEST(CityFolder, BesideTheProgramOrInItsInstalledDataFolder) {
    testsupport::TempDir root;
    const std::string bin = (root.Path() / "bin").string() + "/";
    std::filesystem::create_directories(root.Path() / "bin");
    EXPECT_EQ(CNalvoView::CityFolder(bin), bin + "Data/");
    std::filesystem::create_directories(root.Path() / "share" / "nalvo" / "Data");
    EXPECT_EQ(CNalvoView::CityFolder(bin), bin + "../share/nalvo/Data/");
    std::filesystem::create_directories(root.Path() / "bin" / "Data");
    EXPECT_EQ(CNalvoView::CityFolder(bin), bin + "Data/");
}

} // namespace
