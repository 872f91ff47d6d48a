#pragma once

#include "network/BusGraph.h"
#include "picture/Map.h"
#include "picture/RouteDiagram.h"
#include "picture/Trip.h"
#include "platform/Dialog.h"

#include <optional>
#include <vector>

class MapWidget;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTabBar;
class QWidget;
class StripWidget;

// The picture of a trip: its strip (rides in their routes' colours, walks dotted, changes as
// rings), with a list to choose among several trips and a button for the map where the city has
// coordinates. A tap on the folded stops of a ride unfolds them, a tap on a badge shows its
// route.
class DlgTripPicture : public CDialog {
public:
    explicit DlgTripPicture(QWidget* parent = nullptr);
    ~DlgTripPicture() override;

    std::vector<picture::Trip> m_trips;
    int m_shown = 0;                             // the trip shown first
    const BUS::BusGraph* m_pGraph = nullptr;     // for the route of a badge; not owned
    const picture::MapNetwork* m_pMap = nullptr; // null: no map; not owned

    // What a user does, and what tests call.
    void ShowTrip(int index);
    void ToggleLeg(int leg);
    void OnMap();
    void OnRoute(int route);
    int ShownTrip() const { return m_shown; }
    StripWidget* Strip() const { return m_strip; }
    QComboBox* Chooser() const { return m_chooser; }
    QPushButton* MapButton() const { return m_mapButton; }
    QScrollArea* Scroller() const { return m_scroll; }

protected:
    bool OnInitDialog() override;

private:
    void Refresh();

    std::vector<bool> m_expanded;
    StripWidget* m_strip = nullptr;
    QComboBox* m_chooser = nullptr;
    QPushButton* m_mapButton = nullptr;
    QScrollArea* m_scroll = nullptr;
};

// The picture of a route: each line as a strip with the other routes' badges at its stops,
// "Chiều đi" and "Chiều về" as tabs on a narrow screen and side by side on a wide one. A tap on
// a badge shows that route; "Quay lại" goes back to the route before.
class DlgRoutePicture : public CDialog {
public:
    explicit DlgRoutePicture(QWidget* parent = nullptr);
    ~DlgRoutePicture() override;

    int m_route = 0;
    const BUS::BusGraph* m_pGraph = nullptr;     // not owned
    const picture::MapNetwork* m_pMap = nullptr; // null: no map; not owned

    void ShowRoute(int route);
    void OnBack();
    void OnMap();
    void ChooseDirection(int tab);
    int ShownRoute() const { return m_route; }
    // The lines shown: one on a narrow screen, two side by side on a wide one.
    std::vector<int> ShownLines() const;
    StripWidget* Column(int index) const { return m_columns[static_cast<std::size_t>(index)]; }
    QTabBar* Tabs() const { return m_tabs; }
    QPushButton* BackButton() const { return m_back; }
    QPushButton* MapButton() const { return m_mapButton; }
    bool TwoColumns() const { return m_wide; }

protected:
    bool OnInitDialog() override;

private:
    void Refresh();
    void Fit(int width);

    std::optional<picture::StopRoutes> m_stopRoutes;
    std::vector<int> m_lines; // the route's lines in route list order
    std::vector<int> m_history;
    int m_direction = 0;
    bool m_wide = false;
    StripWidget* m_columns[2] = {nullptr, nullptr};
    QTabBar* m_tabs = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_mapButton = nullptr;
    QLabel* m_empty = nullptr;
};

// The map of a city with a trip or a route highlighted on it.
class DlgMap : public CDialog {
public:
    explicit DlgMap(QWidget* parent = nullptr);
    ~DlgMap() override;

    const BUS::BusGraph* m_pGraph = nullptr;     // not owned
    const picture::MapNetwork* m_pMap = nullptr; // not owned
    picture::MapHighlight m_highlight;

    MapWidget* Map() const { return m_map; }

protected:
    bool OnInitDialog() override;

private:
    MapWidget* m_map = nullptr;
};
