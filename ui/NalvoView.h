#pragma once

#include "network/BusGraph.h"
#include "picture/Map.h"
#include "search/Places.h"
#include "search/StopSearch.h"
#include "ui/StopOrder.h"
#include "ui/TripPlanner.h"

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QLabel;

// The view: owns the program's one route network and shows the picture of a bus, centred at its
// own size. The city, route list and find-trip commands are its handlers.
class CNalvoView : public QWidget {
    Q_OBJECT
public:
    explicit CNalvoView(QWidget* parent = nullptr);
    ~CNalvoView() override;

    // Runs the handler of command `id`; false when the view has none.
    bool OnCmdMsg(int id);

    void OnCity();
    void OnRouteList();
    void OnFindTrip();

    // Where the picture's top-left corner goes in a client rectangle: centred, halves truncated
    // toward zero, so a picture wider than the client area is cut on both sides.
    static QPoint PicturePosition(const QRect& client, const QSize& picture);
    // The folder of the city route files for a program in `programFolder` (ending in "/"): its
    // "Data/" beside it, or, for an installed program, "../share/nalvo/Data/".
    static std::string CityFolder(const std::string& programFolder);

    // The network, for a caller that may load it (the stop index follows its generation).
    BUS::BusGraph& Graph() { return m_graph; }
    // Loads the network of the route files `files` (one path each), as the city command does,
    // so that the files beside them (the coordinates) are found too.
    void LoadRouteFiles(const std::vector<CString>& files);
    // The folded names of the network's stops, made once per load, when first needed.
    const search::StopIndex& StopIndex();
    // The loaded city's map, from the coordinates read beside its route files, made once per
    // load when first needed; null when no stop has coordinates: the pictures offer no map then.
    const picture::MapNetwork* Map();

    // The city loaded: its file name in the city folder, and the name it is shown by; both
    // empty when no city was chosen (the name is the storage card's when its files were loaded).
    const CString& CityFile() const { return m_cityFile; }
    const CString& CityName() const { return m_cityName; }

    // Shows `text` over the bottom of the view for a few seconds; what it shows now (empty when
    // nothing).
    void ShowNotice(const QString& text);
    QString Notice() const;

signals:
    // Another city (or none) was loaded.
    void CityChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    virtual void OnDraw(QPainter& painter);

private:
    // The city command: loads the city chosen; false when the traveller cancelled the choice.
    bool ChooseCity();
    void SetCity(const CString& file, const CString& name);
    // Loads the route files as one network, and the stops' coordinates beside them.
    void LoadNetwork(const std::vector<CString>& files);
    bool HasNetwork() const;
    void PlaceNotice();

    QImage m_bitmap;
    BUS::BusGraph m_graph;
    CString m_cityFile;
    CString m_cityName;
    // What the find-trip dialog needs of the network, made once per load.
    search::StopIndex m_stopIndex;
    search::PlaceTable m_places;
    ui::StopOrder m_stopOrder;
    ui::TripPlanner m_planner;
    // The stops of the last trip asked for, and the network they belong to; whether the
    // planner's options were asked for with every answer.
    struct LastTrip {
        std::uint64_t generation = 0;
        int start = 0;
        int end = 0;
        int suggest = 0;
    } m_lastTrip;
    struct CityMap {
        std::uint64_t generation = 0; // of the network it was made for; 0: not made
        std::unique_ptr<picture::MapNetwork> map;
    } m_map;
    QLabel* m_notice = nullptr;
    QTimer m_noticeTimer;
};
