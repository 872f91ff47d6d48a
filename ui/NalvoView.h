#pragma once

#include "network/BusGraph.h"
#include "search/StopSearch.h"

#include <QImage>
#include <QWidget>
#include <string>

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
    // The folded names of the network's stops, made once per load, when first needed.
    const search::StopIndex& StopIndex();

protected:
    void paintEvent(QPaintEvent* event) override;
    virtual void OnDraw(QPainter& painter);

private:
    QImage m_bitmap;
    BUS::BusGraph m_graph;
    search::StopIndex m_stopIndex;
};
