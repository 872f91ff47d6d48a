#pragma once

#include "network/BusGraph.h"
#include "platform/Dialog.h"
#include "search/StopSearch.h"

#include <optional>

// The find-trip dialog: a start and an end stop (list position p is stop number p + 1), the
// routes serving each, and the trip answer on Find. Either stop is picked from its list or found
// by typing a few letters of its name.
class DlgFindBusPath : public CDialog {
public:
    explicit DlgFindBusPath(QWidget* parent = nullptr);
    ~DlgFindBusPath() override = default;

    CComboBox m_comboStart;
    CComboBox m_comboEnd;
    CString m_result;
    BUS::BusGraph* m_pGraph = nullptr; // the view's network, not owned
    CString m_startRoutes;
    CString m_endRoutes;
    int m_twoRoutes = 1; // 1: the direct-or-one-change answer; 0: the stop graph's answer
    // The folded names of m_pGraph's stops, kept by the view from one load to the next; not
    // owned. Without it the dialog folds them itself when the user first types.
    const search::StopIndex* m_pStopIndex = nullptr;

    void OnFind();
    void OnTwoRoutes();
    void OnSelChangeStart();
    void OnSelChangeEnd();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
    bool OnNotify(int id, Notification code) override;

private:
    // Rebuilds `routes` from the stop selected in `list`; an unselected list gives no routes.
    void RebuildRoutes(CComboBox& list, CString& routes);
    // The stops whose names match `typed`, as positions of `list`, best first.
    platform::FoundEntries FindStops(const CString& typed, const CComboBox& list);
    const search::StopIndex* StopIndex();

    std::optional<search::StopIndex> m_ownIndex;
};
