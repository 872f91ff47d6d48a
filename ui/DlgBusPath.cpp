#include "ui/DlgBusPath.h"

#include "base/StringOps.h"
#include "network/RouteList.h"
#include "ui/PictureDialogs.h"
#include "ui/resource.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace {

const NotifyEntry<DlgBusPath> kMessageMap[] = {
    {IDC_COMBO_ROUTE, Notification::SelChange, &DlgBusPath::OnSelChangeRoute},
    {IDC_BUTTON_ROUTE_PICTURE, Notification::Clicked, &DlgBusPath::OnRoutePicture},
};

} // namespace

DlgBusPath::DlgBusPath(QWidget* parent) : CDialog(IDD_DLGBUSPATH, parent) {}

void DlgBusPath::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_COMBO_ROUTE, m_comboRoute);
    DDX_Text(pDX, IDC_STATIC_ROUTE_TEXT, m_routeText);
}

bool DlgBusPath::OnNotify(int id, Notification code) {
    return DispatchNotify<DlgBusPath>(*this, kMessageMap, id, code);
}

bool DlgBusPath::OnInitDialog() {
    CDialog::OnInitDialog();
    if (CWnd* label = GetDlgItem(IDC_STATIC)) {
        label->SetWindowText(u"Tuyến");
    }
    if (m_pGraph != nullptr) {
        // Added in ascending numeric order; the list itself does not sort.
        for (const BUS::RouteEntry& entry : BUS::RouteListEntries(*m_pGraph)) {
            m_comboRoute.AddString(entry.text);
            m_numbers.push_back(entry.number);
        }
        // The route's entry is chosen as the number is typed, as if picked from the list.
        m_comboRoute.SetFinder([this](const CString& typed) { return FindRoutes(typed); },
                               platform::FindMode::Jump);
    }
    if (m_comboRoute.GetCount() > 0) {
        m_comboRoute.SetCurSel(0);
        OnSelChangeRoute();
    }
    UpdateData(false);
    return true;
}

platform::FoundEntries DlgBusPath::FindRoutes(const CString& typed) const {
    platform::FoundEntries found;
    // The number is what comes before a ":", as in the entries; blanks around it do not count.
    const CStringView written = text::Trimmed(CStringView(typed).substr(0, typed.find(u':')));
    std::string digits;
    for (const char16_t c : written) {
        const bool sign = c == u'-' && digits.empty();
        if (!sign && (c < u'0' || c > u'9')) {
            return found; // not a route number
        }
        digits.push_back(static_cast<char>(c));
    }
    if (digits.empty()) {
        return found;
    }
    int number = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, number);
    const bool whole = error == std::errc() && stop == end;
    const int count = std::min(static_cast<int>(m_numbers.size()), m_comboRoute.GetCount());
    for (int i = 0; i < count; ++i) {
        if (whole && m_numbers[static_cast<std::size_t>(i)] == number) {
            found.entries.insert(found.entries.begin(), i);
            found.certain = true;
        } else if (std::to_string(m_numbers[static_cast<std::size_t>(i)]).starts_with(digits)) {
            // Routes whose number begins with the typed digits: the list moves on toward them.
            found.entries.push_back(i);
        }
    }
    return found;
}

void DlgBusPath::OnSelChangeRoute() {
    if (m_pGraph == nullptr) {
        return;
    }
    UpdateData(true);
    CString entry;
    if (m_comboRoute.GetLBText(m_comboRoute.GetCurSel(), entry) == CB_ERR) {
        m_routeText.clear();
    } else {
        m_routeText = BUS::RouteText(*m_pGraph, entry);
    }
    UpdateData(false);
}

void DlgBusPath::OnRoutePicture() {
    const int chosen = m_comboRoute.GetCurSel();
    if (m_pGraph == nullptr || chosen < 0 || static_cast<std::size_t>(chosen) >= m_numbers.size()) {
        return;
    }
    DlgRoutePicture picture;
    picture.m_pGraph = m_pGraph;
    picture.m_pMap = m_pMap;
    picture.m_route = m_numbers[static_cast<std::size_t>(chosen)];
    picture.DoModal();
    // A tap on a badge there went on to another route: the list shows that one now.
    const auto shown = std::find(m_numbers.begin(), m_numbers.end(), picture.ShownRoute());
    if (picture.ShownRoute() != m_numbers[static_cast<std::size_t>(chosen)] &&
        shown != m_numbers.end()) {
        m_comboRoute.SetCurSel(static_cast<int>(shown - m_numbers.begin()));
        OnSelChangeRoute();
    }
}
