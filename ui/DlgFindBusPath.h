#pragma once

#include "network/BusGraph.h"
#include "platform/Dialog.h"
#include "search/Places.h"
#include "search/StopSearch.h"
#include "ui/StopOrder.h"
#include "ui/TripPlanner.h"

#include <optional>

namespace picture {
class MapNetwork;
}

// The find-trip dialog: a start and an end stop, the routes serving each, and the trip answer on
// Find. The lists show the stops in Vietnamese order; each entry keeps its stop's stop-table
// position (stop number - 1) as its item data, and that is what every search receives. Either
// stop is picked from its list or found by typing a few letters of its name. "Xem" draws the
// trips the box shows, the planner's and the answer's (and shows them on the map where the city
// has coordinates).
class DlgFindBusPath : public CDialog {
public:
    explicit DlgFindBusPath(QWidget* parent = nullptr);
    ~DlgFindBusPath() override = default;

    CComboBox m_comboStart;
    CComboBox m_comboEnd;
    CString m_result;                  // the answer of the last Find, as the core gives it
    BUS::BusGraph* m_pGraph = nullptr; // the view's network, not owned
    CString m_startRoutes;
    CString m_endRoutes;
    int m_twoRoutes = 1; // 1: the direct-or-one-change answer; 0: the stop graph's answer
    // 1: Find shows the journey planner's options above every answer; 0: only in place of an
    // empty direct-or-one-change answer.
    int m_suggest = 0;
    // What the view keeps of m_pGraph from one dialog to the next, made here when first needed
    // (each follows the network's generation); not owned. Null: the dialog keeps its own.
    search::StopIndex* m_pStopIndex = nullptr;
    search::PlaceTable* m_pPlaces = nullptr;
    ui::StopOrder* m_pStopOrder = nullptr;
    // The journey planner, with the coordinates the view read beside the network; null: one of
    // the dialog's own, without coordinates.
    ui::TripPlanner* m_pPlanner = nullptr;
    // The stops (stop numbers, 0 for none) the dialog opens on; once it has ended, the ones
    // chosen last, for the next time.
    int m_startStop = 0;
    int m_endStop = 0;
    // The city's map for the trip pictures; null when the city has no coordinates. Not owned.
    const picture::MapNetwork* m_pMap = nullptr;

    void OnFind();
    void OnViewTrip();
    void OnTwoRoutes();
    void OnSelChangeStart();
    void OnSelChangeEnd();
    void OnSuggest();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
    bool OnNotify(int id, Notification code) override;

private:
    // The steps of opening the dialog.
    void SetLabels();
    void FillStopLists();
    void SelectOpeningStops();
    void SetFinders();

    // The stop number of the list's selected entry; 0 when it has none.
    int StopOf(const CComboBox& list) const;
    // The list position of stop `stop`; -1 when the list does not hold it.
    int PositionOf(int stop) const;
    // What the route text beside `list` says: the routes of its stop, or why there is none.
    CString RoutesBeside(const CComboBox& list) const;
    // A stop changed: its routes are shown anew and the answer, which was for the old stop, goes.
    void OnStopChanged(const CComboBox& list, CString& routes, int& stop);

    // The steps of Find: the answer of the core, and the text the box shows.
    CString TwoRouteAnswer(const CString& startName, const CString& endName) const;
    // The journey planner's options, best first, under their heading; empty when there is none.
    CString Suggestions(int start, int end);
    // What the box shows for the pair: the planner's options when asked for or when the answer
    // is empty, then the answer.
    CString AnswerToShow(int start, int end);
    void ShowAnswer(CString shown);
    // Whether the box shows trips that "Xem" can draw.
    bool HasTripsToDraw() const;

    // Typing a stop's name: the stops matching `typed`, one entry per place, best first.
    platform::FoundEntries FindStops(const CString& typed);
    const search::StopIndex* StopIndex();
    const search::PlaceTable* Places();
    const ui::StopOrder* Order();

    CString m_shown; // what the answer box shows
    std::optional<search::StopIndex> m_ownIndex;
    std::optional<search::PlaceTable> m_ownPlaces;
    std::optional<ui::StopOrder> m_ownOrder;
    std::optional<ui::TripPlanner> m_ownPlanner;
    std::vector<trip::Option> m_shownOptions; // the planner's options the box shows
};

// The answer as the box shows it: the trips with a change one blank line apart, so that each
// reads as a block; the lines themselves as the core wrote them.
CString SpacedAnswer(const CString& answer);
