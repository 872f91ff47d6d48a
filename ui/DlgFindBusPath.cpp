#include "ui/DlgFindBusPath.h"

#include "base/StringOps.h"
#include "picture/Trip.h"
#include "platform/WaitCursor.h"
#include "trip/PlanText.h"
#include "trip/TripSearch.h"
#include "ui/PictureDialogs.h"
#include "ui/resource.h"

#include <unordered_set>
#include <utility>

namespace {

// How many trips with a change the answer box shows at most.
constexpr std::size_t kMaxShownTrips = 200;

// What the dialog says where it has no stop or no trip to show.
constexpr char16_t kNoSuchStop[] = u"Không tìm thấy điểm dừng";
constexpr char16_t kNoStopChosen[] = u"Chưa chọn điểm dừng";
constexpr char16_t kSameStops[] = u"Điểm đi và điểm đến trùng nhau";
constexpr char16_t kSuggestions[] = u"Gợi ý:";
constexpr char16_t kNoTrip[] = u"Không tìm thấy lộ trình nào.";

// The line that begins each trip with a change in the core's answer.
constexpr char16_t kTripHeading[] = u"Lộ trình:";

const NotifyEntry<DlgFindBusPath> kMessageMap[] = {
    {IDC_BUTTON_FIND, Notification::Clicked, &DlgFindBusPath::OnFind},
    {IDC_BUTTON_VIEW_TRIP, Notification::Clicked, &DlgFindBusPath::OnViewTrip},
    {IDC_CHECK_TWO_ROUTES, Notification::Clicked, &DlgFindBusPath::OnTwoRoutes},
    {IDC_CHECK_SUGGEST, Notification::Clicked, &DlgFindBusPath::OnSuggest},
    {IDC_COMBO_START, Notification::SelChange, &DlgFindBusPath::OnSelChangeStart},
    {IDC_COMBO_END, Notification::SelChange, &DlgFindBusPath::OnSelChangeEnd},
};

} // namespace

CString SpacedAnswer(const CString& answer) {
    CString spaced;
    spaced.reserve(answer.size() + answer.size() / 16);
    const CStringView heading = kTripHeading;
    std::size_t start = 0;
    while (start < answer.size()) {
        std::size_t end = answer.find(u"\r\n", start);
        end = end == CString::npos ? answer.size() : end + 2;
        const CStringView line = CStringView(answer).substr(start, end - start);
        // A heading line is the heading alone: a stop list always holds a ",", a route line
        // begins with "Tuyến" or "Chuyển tuyến".
        const bool isHeading = line == CString(heading) + u"\r\n" || line == heading;
        if (isHeading && start > 0) {
            spaced += u"\r\n";
        }
        spaced += line;
        start = end;
    }
    return spaced;
}

DlgFindBusPath::DlgFindBusPath(QWidget* parent) : CDialog(IDD_DLGFINDBUSPATH, parent) {}

void DlgFindBusPath::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_COMBO_START, m_comboStart);
    DDX_Control(pDX, IDC_COMBO_END, m_comboEnd);
    DDX_Text(pDX, IDC_EDIT_RESULT, m_shown);
    // There are trips to draw while the box shows the planner's options or the answer's trips.
    if (QWidget* view = ControlWidget(IDC_BUTTON_VIEW_TRIP); view && !pDX->m_bSaveAndValidate) {
        view->setEnabled(HasTripsToDraw());
    }
    DDX_Text(pDX, IDC_STATIC_START_ROUTES, m_startRoutes);
    DDX_Text(pDX, IDC_STATIC_END_ROUTES, m_endRoutes);
    DDX_Check(pDX, IDC_CHECK_TWO_ROUTES, m_twoRoutes);
    DDX_Check(pDX, IDC_CHECK_SUGGEST, m_suggest);
}

bool DlgFindBusPath::OnNotify(int id, Notification code) {
    return DispatchNotify<DlgFindBusPath>(*this, kMessageMap, id, code);
}

bool DlgFindBusPath::OnInitDialog() {
    CDialog::OnInitDialog();
    SetLabels();
    if (m_pGraph != nullptr) {
        FillStopLists();
        SelectOpeningStops();
        SetFinders();
    }
    // Each of these reads the controls first; the last line shows what they chose.
    OnSelChangeStart();
    OnSelChangeEnd();
    UpdateData(false);
    return true;
}

void DlgFindBusPath::SetLabels() {
    const struct {
        int id;
        const char16_t* text;
    } labels[] = {{IDC_LABEL_START, u"Điểm đi"},
                  {IDC_LABEL_END, u"Điểm đến"},
                  {IDC_LABEL_START_ROUTES, u"Tuyến"},
                  {IDC_LABEL_END_ROUTES, u"Tuyến"}};
    for (const auto& label : labels) {
        if (CWnd* item = GetDlgItem(label.id)) {
            item->SetWindowText(label.text);
        }
    }
}

void DlgFindBusPath::FillStopLists() {
    // In Vietnamese order; each entry carries its stop-table position. Both lists show the same
    // entries, filled in one step.
    const std::vector<int>& order = Order()->Order();
    std::vector<CString> names;
    names.reserve(order.size());
    for (const int position : order) {
        names.emplace_back(m_pGraph->m_stopNames[static_cast<std::size_t>(position)]);
    }
    m_comboStart.AddStrings(names, order);
    m_comboEnd.ShareEntriesOf(m_comboStart);
}

void DlgFindBusPath::SelectOpeningStops() {
    // The stops chosen last time, when the opener kept them; else the first entry as the start
    // and the second as the end.
    const int start = PositionOf(m_startStop);
    const int end = PositionOf(m_endStop);
    if (start >= 0) {
        m_comboStart.SetCurSel(start);
    } else if (m_comboStart.GetCount() > 0) {
        m_comboStart.SetCurSel(0);
    }
    if (end >= 0) {
        m_comboEnd.SetCurSel(end);
    } else if (m_comboEnd.GetCount() > 1) {
        m_comboEnd.SetCurSel(1);
    }
}

void DlgFindBusPath::SetFinders() {
    // A stop found by typing is chosen as if picked from its list: the same handler runs.
    m_comboStart.SetFinder([this](const CString& typed) { return FindStops(typed); },
                           platform::FindMode::Complete);
    m_comboEnd.SetFinder([this](const CString& typed) { return FindStops(typed); },
                         platform::FindMode::Complete);
}

int DlgFindBusPath::StopOf(const CComboBox& list) const {
    const int position = list.GetItemData(list.GetCurSel());
    if (m_pGraph == nullptr || position < 0 ||
        position >= static_cast<int>(m_pGraph->m_stopNames.size())) {
        return 0;
    }
    return position + 1;
}

int DlgFindBusPath::PositionOf(int stop) const {
    const ui::StopOrder* order = m_pGraph == nullptr ? nullptr : m_pStopOrder;
    const std::vector<int>* positions = nullptr;
    if (order != nullptr && order->IsFor(*m_pGraph)) {
        positions = &order->PositionOf();
    } else if (m_ownOrder) {
        positions = &m_ownOrder->PositionOf();
    }
    if (positions == nullptr || stop < 1 || stop > static_cast<int>(positions->size()) ||
        stop > m_comboStart.GetCount()) {
        return -1;
    }
    return (*positions)[static_cast<std::size_t>(stop - 1)];
}

CString DlgFindBusPath::RoutesBeside(const CComboBox& list) const {
    const int stop = StopOf(list);
    if (stop != 0) {
        return ListStopRoutes(*m_pGraph,
                              CString(m_pGraph->m_stopNames[static_cast<std::size_t>(stop - 1)]));
    }
    // Typed text that chose no stop says so where the stop's routes would be.
    if (list.FieldFindsNothing()) {
        return kNoSuchStop;
    }
    return list.GetFieldText().empty() ? CString() : CString(kNoStopChosen);
}

void DlgFindBusPath::OnStopChanged(const CComboBox& list, CString& routes, int& stop) {
    UpdateData(true);
    if (m_pGraph == nullptr) {
        return;
    }
    routes = RoutesBeside(list);
    const int now = StopOf(list);
    if (now != stop) {
        stop = now;
        m_result.clear();
        m_shownOptions.clear();
        m_shown.clear();
    }
    UpdateData(false);
}

void DlgFindBusPath::OnSelChangeStart() {
    OnStopChanged(m_comboStart, m_startRoutes, m_startStop);
}

void DlgFindBusPath::OnSelChangeEnd() {
    OnStopChanged(m_comboEnd, m_endRoutes, m_endStop);
}

void DlgFindBusPath::OnTwoRoutes() {
    UpdateData(true);
    // Shown again: whether the answer's trips can be drawn depends on the box.
    UpdateData(false);
}

void DlgFindBusPath::OnSuggest() {
    UpdateData(true);
    // An answer on show is given again with the options, or without them.
    if (!m_shown.empty()) {
        OnFind();
    }
}

void DlgFindBusPath::OnFind() {
    UpdateData(true);
    if (m_pGraph == nullptr) {
        return;
    }
    CWaitCursor wait;
    m_result.clear();
    m_shownOptions.clear();
    const int start = StopOf(m_comboStart);
    const int end = StopOf(m_comboEnd);
    // A list without a stop names no stop: there is no trip to look for.
    if (start == 0 || end == 0) {
        ShowAnswer({});
        return;
    }
    if (start == end) {
        ShowAnswer(kSameStops);
        return;
    }
    const CString startName(m_pGraph->m_stopNames[static_cast<std::size_t>(start - 1)]);
    const CString endName(m_pGraph->m_stopNames[static_cast<std::size_t>(end - 1)]);
    m_result = m_twoRoutes != 0 ? TwoRouteAnswer(startName, endName)
                                : FindGraphTrip(*m_pGraph, start - 1, end - 1);
    ShowAnswer(AnswerToShow(start, end));
}

CString DlgFindBusPath::AnswerToShow(int start, int end) {
    const bool suggest = m_suggest != 0 || m_result.empty();
    CString shown = suggest ? Suggestions(start, end) : CString();
    const CString answer = SpacedAnswer(m_result);
    if (!shown.empty() && !answer.empty()) {
        shown += u"\r\n";
    }
    shown += answer;
    // Neither the answer nor the planner has a trip: say so rather than show an empty box.
    return shown.empty() ? CString(kNoTrip) : shown;
}

CString DlgFindBusPath::Suggestions(int start, int end) {
    const search::PlaceTable* places = Places();
    if (places == nullptr) {
        return {};
    }
    if (m_pPlanner == nullptr) {
        m_pPlanner = &m_ownPlanner.emplace();
    }
    const std::vector<trip::Option> options = m_pPlanner->BestFirst(*m_pGraph, *places, start, end);
    if (options.empty()) {
        return {};
    }
    m_shownOptions = options;
    return CString(kSuggestions) + u"\r\n" + trip::PlanText(*m_pGraph, options);
}

CString DlgFindBusPath::TwoRouteAnswer(const CString& startName, const CString& endName) const {
    // A stop on very many routes can have millions of trips with a change; the box shows the
    // first ones and says that there are more.
    TwoRouteTrip trip = FindTwoRouteTripUpTo(*m_pGraph, m_startRoutes, m_endRoutes, startName,
                                             endName, kMaxShownTrips);
    CString answer = std::move(trip.text);
    if (!trip.complete) {
        answer += u"…\r\nChỉ hiện " + text::FormatInt(static_cast<int>(kMaxShownTrips)) +
                  u" lộ trình đầu tiên.";
    }
    return answer;
}

void DlgFindBusPath::ShowAnswer(CString shown) {
    m_shown = std::move(shown);
    UpdateData(false);
}

void DlgFindBusPath::OnViewTrip() {
    UpdateData(true);
    const int start = StopOf(m_comboStart);
    const int end = StopOf(m_comboEnd);
    if (m_pGraph == nullptr || !HasTripsToDraw() || start == 0 || end == 0 || start == end) {
        return;
    }
    // The trips in the order the box shows them: the planner's options, then the answer's.
    std::vector<picture::Trip> trips;
    for (const trip::Option& option : m_shownOptions) {
        trips.push_back(picture::TripOfOption(*m_pGraph, option));
    }
    if (m_twoRoutes != 0 && !m_result.empty()) {
        CWaitCursor wait;
        // The same search as the answer's, its trips as rides to draw.
        const TwoRouteTripRides rides = FindTwoRouteTripRides(
            *m_pGraph, m_startRoutes, m_endRoutes,
            CString(m_pGraph->m_stopNames[static_cast<std::size_t>(start - 1)]),
            CString(m_pGraph->m_stopNames[static_cast<std::size_t>(end - 1)]), kMaxShownTrips);
        for (picture::Trip& trip : picture::TripsOfAnswer(*m_pGraph, rides)) {
            trips.push_back(std::move(trip));
        }
    }
    std::erase_if(trips, [](const picture::Trip& trip) { return trip.legs.empty(); });
    if (trips.empty()) {
        return;
    }
    DlgTripPicture picture;
    picture.m_trips = std::move(trips);
    picture.m_pGraph = m_pGraph;
    picture.m_pMap = m_pMap;
    picture.DoModal();
}

bool DlgFindBusPath::HasTripsToDraw() const {
    return !m_shown.empty() && (!m_shownOptions.empty() || (m_twoRoutes != 0 && !m_result.empty()));
}

const search::StopIndex* DlgFindBusPath::StopIndex() {
    if (m_pGraph == nullptr) {
        return nullptr;
    }
    search::StopIndex* index = m_pStopIndex;
    if (index == nullptr) {
        index = &m_ownIndex.emplace();
    }
    if (!index->IsFor(*m_pGraph)) {
        *index = search::StopIndex(*m_pGraph);
    }
    m_pStopIndex = index;
    return index;
}

const search::PlaceTable* DlgFindBusPath::Places() {
    if (m_pGraph == nullptr) {
        return nullptr;
    }
    search::PlaceTable* places = m_pPlaces;
    if (places == nullptr) {
        places = &m_ownPlaces.emplace();
    }
    if (!places->IsFor(*m_pGraph)) {
        *places = search::PlaceTable(*m_pGraph);
    }
    m_pPlaces = places;
    return places;
}

const ui::StopOrder* DlgFindBusPath::Order() {
    if (m_pStopOrder == nullptr) {
        m_pStopOrder = &m_ownOrder.emplace();
    }
    m_pStopOrder->Update(*m_pGraph);
    return m_pStopOrder;
}

platform::FoundEntries DlgFindBusPath::FindStops(const CString& typed) {
    platform::FoundEntries found;
    const search::StopIndex* index = StopIndex();
    const search::PlaceTable* places = Places();
    if (index == nullptr || places == nullptr) {
        return found;
    }
    const std::vector<search::StopMatch> matches = index->Find(typed);
    // One entry per place, at the rank of its best-matching stop, in the spelling its lines use
    // most; choosing it chooses that stop.
    std::unordered_set<int> placesSeen;
    std::vector<search::MatchRank> ranks;
    for (const search::StopMatch& match : matches) {
        const int place = places->PlaceOf(match.stop);
        if (place >= 0 && !placesSeen.insert(place).second) {
            continue;
        }
        const int shown =
            place >= 0 ? places->Places()[static_cast<std::size_t>(place)].shown : match.stop;
        const int position = PositionOf(shown);
        if (position >= 0) {
            found.entries.push_back(position);
            ranks.push_back(match.rank);
        }
    }
    // The whole name, written as the stop table has it or without its marks, names one place
    // beyond doubt unless another place reads the same; so does a text that only one place
    // matches.
    const auto wholeName = [](search::MatchRank rank) {
        return rank == search::MatchRank::Exact || rank == search::MatchRank::Same;
    };
    found.certain =
        ranks.size() == 1 || (ranks.size() > 1 && wholeName(ranks[0]) && ranks[1] != ranks[0]);
    return found;
}
