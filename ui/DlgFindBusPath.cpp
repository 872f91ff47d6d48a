#include "ui/DlgFindBusPath.h"

#include "base/StringOps.h"
#include "platform/WaitCursor.h"
#include "trip/TripSearch.h"
#include "ui/resource.h"

#include <utility>

namespace {

// How many trips with a change the answer box shows at most.
constexpr std::size_t kMaxShownTrips = 200;

const NotifyEntry<DlgFindBusPath> kMessageMap[] = {
    {IDC_BUTTON_FIND, Notification::Clicked, &DlgFindBusPath::OnFind},
    {IDC_CHECK_TWO_ROUTES, Notification::Clicked, &DlgFindBusPath::OnTwoRoutes},
    {IDC_COMBO_START, Notification::SelChange, &DlgFindBusPath::OnSelChangeStart},
    {IDC_COMBO_END, Notification::SelChange, &DlgFindBusPath::OnSelChangeEnd},
};

} // namespace

DlgFindBusPath::DlgFindBusPath(QWidget* parent) : CDialog(IDD_DLGFINDBUSPATH, parent) {}

void DlgFindBusPath::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_COMBO_START, m_comboStart);
    DDX_Control(pDX, IDC_COMBO_END, m_comboEnd);
    DDX_Text(pDX, IDC_EDIT_RESULT, m_result);
    DDX_Text(pDX, IDC_STATIC_START_ROUTES, m_startRoutes);
    DDX_Text(pDX, IDC_STATIC_END_ROUTES, m_endRoutes);
    DDX_Check(pDX, IDC_CHECK_TWO_ROUTES, m_twoRoutes);
}

bool DlgFindBusPath::OnNotify(int id, Notification code) {
    return DispatchNotify<DlgFindBusPath>(*this, kMessageMap, id, code);
}

bool DlgFindBusPath::OnInitDialog() {
    CDialog::OnInitDialog();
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
    if (m_pGraph != nullptr) {
        // In stop table order, unsorted: list position p is stop number p + 1. Both lists show
        // the same entries, filled in one step.
        m_comboStart.AddStrings(m_pGraph->m_stopNames);
        m_comboEnd.ShareEntriesOf(m_comboStart);
        if (m_comboStart.GetCount() > 0) {
            m_comboStart.SetCurSel(0);
        }
        if (m_comboEnd.GetCount() > 1) {
            m_comboEnd.SetCurSel(1);
        }
        // A stop found by typing is chosen as if picked from its list: the same handler runs.
        m_comboStart.SetFinder(
            [this](const CString& typed) { return FindStops(typed, m_comboStart); },
            platform::FindMode::Complete);
        m_comboEnd.SetFinder([this](const CString& typed) { return FindStops(typed, m_comboEnd); },
                             platform::FindMode::Complete);
    }
    UpdateData(true);
    UpdateData(false);
    OnSelChangeStart();
    OnSelChangeEnd();
    UpdateData(false);
    return true;
}

void DlgFindBusPath::RebuildRoutes(CComboBox& list, CString& routes) {
    UpdateData(true);
    CString stop;
    const bool selected = list.GetLBText(list.GetCurSel(), stop) != CB_ERR;
    if (m_pGraph == nullptr) {
        return;
    }
    routes = selected ? ListStopRoutes(*m_pGraph, stop) : CString();
    UpdateData(false);
}

const search::StopIndex* DlgFindBusPath::StopIndex() {
    if (m_pGraph == nullptr) {
        return nullptr;
    }
    if (m_pStopIndex != nullptr && m_pStopIndex->IsFor(*m_pGraph)) {
        return m_pStopIndex;
    }
    if (!m_ownIndex || !m_ownIndex->IsFor(*m_pGraph)) {
        m_ownIndex.emplace(*m_pGraph);
    }
    return &*m_ownIndex;
}

platform::FoundEntries DlgFindBusPath::FindStops(const CString& typed, const CComboBox& list) {
    platform::FoundEntries found;
    const search::StopIndex* index = StopIndex();
    if (index == nullptr) {
        return found;
    }
    const std::vector<search::StopMatch> matches = index->Find(typed);
    const int count = list.GetCount();
    found.entries.reserve(matches.size());
    for (const search::StopMatch& match : matches) {
        // Stop number k is list position k - 1; a number the list does not hold is passed over.
        if (match.stop >= 1 && match.stop <= count) {
            found.entries.push_back(match.stop - 1);
        }
    }
    // The whole name, written as the stop table has it or without its marks, names one stop
    // beyond doubt unless another stop reads the same; so does a text that only one stop
    // matches.
    const auto wholeName = [](search::MatchRank rank) {
        return rank == search::MatchRank::Exact || rank == search::MatchRank::Same;
    };
    found.certain = matches.size() == 1 || (matches.size() > 1 && wholeName(matches[0].rank) &&
                                            matches[1].rank != matches[0].rank);
    found.certain = found.certain && !found.entries.empty() &&
                    found.entries.front() == matches.front().stop - 1;
    return found;
}

void DlgFindBusPath::OnSelChangeStart() {
    RebuildRoutes(m_comboStart, m_startRoutes);
}

void DlgFindBusPath::OnSelChangeEnd() {
    RebuildRoutes(m_comboEnd, m_endRoutes);
}

void DlgFindBusPath::OnTwoRoutes() {
    UpdateData(true);
    UpdateData(false);
}

void DlgFindBusPath::OnFind() {
    UpdateData(true);
    if (m_pGraph == nullptr) {
        return;
    }
    UpdateData(true);
    CWaitCursor wait;
    m_result.clear();
    // A list without a selection names no stop: there is no trip to look for.
    CString startName;
    CString endName;
    const int start = m_comboStart.GetCurSel();
    const int end = m_comboEnd.GetCurSel();
    if (m_comboStart.GetLBText(start, startName) != CB_ERR &&
        m_comboEnd.GetLBText(end, endName) != CB_ERR) {
        if (m_twoRoutes != 0) {
            // A stop on very many routes can have millions of trips with a change; the box
            // shows the first ones and says that there are more.
            TwoRouteTrip trip = FindTwoRouteTripUpTo(*m_pGraph, m_startRoutes, m_endRoutes,
                                                     startName, endName, kMaxShownTrips);
            m_result = std::move(trip.text);
            if (!trip.complete) {
                m_result += u"…\r\nChỉ hiện " + text::FormatInt(static_cast<int>(kMaxShownTrips)) +
                            u" lộ trình đầu tiên.";
            }
        } else {
            m_result = FindGraphTrip(*m_pGraph, start, end);
        }
    }
    UpdateData(false);
}
