#pragma once

#include "network/BusGraph.h"
#include "platform/Dialog.h"

namespace picture {
class MapNetwork;
}

#include <vector>

// The route list: one entry per route number in ascending order, and the stops of each line of
// the chosen route. Typing a route number jumps to its entry; "Sơ đồ" shows the route as a
// picture, from which the list takes the route last shown there.
class DlgBusPath : public CDialog {
public:
    explicit DlgBusPath(QWidget* parent = nullptr);
    ~DlgBusPath() override = default;

    CComboBox m_comboRoute;
    CString m_routeText;
    const BUS::BusGraph* m_pGraph = nullptr; // the view's network, not owned
    // The city's map, for the route picture; null when the city has no coordinates. Not owned.
    const picture::MapNetwork* m_pMap = nullptr;

    void OnSelChangeRoute();
    void OnRoutePicture();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
    bool OnNotify(int id, Notification code) override;

private:
    // The entries whose route number is `typed` or begins with its digits, best first.
    platform::FoundEntries FindRoutes(const CString& typed) const;

    std::vector<int> m_numbers; // the route number of each entry, in list order
};
