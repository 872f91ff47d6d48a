/*
 * Builds and runs three dialogs: a trip as one strip, a route as one or two strips, and the city
 * map with a highlight. A caller fills a dialog's public fields first; OnInitDialog then makes the
 * widgets, connects their signals and shows the first content. From there a tap or click changes a
 * little state (shown trip, unfolded legs, route, direction), and Refresh rebuilds the rows from
 * it. Both strip dialogs open the map, and the trip dialog opens the route dialog, handing on
 * graph and map pointers that must outlive them.
 */
#include "ui/PictureDialogs.h"

#include "base/StringOps.h"
#include "picture/TripStrip.h"
#include "platform/Text.h"
#include "ui/MapWidget.h"
#include "ui/StripWidget.h"
#include "ui/resource.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QVBoxLayout>
#include <functional>

using platform::ToQString;

namespace {

// Calls back when the watched widget changes size.
class ResizeWatch : public QObject {
public:
    // The watched widget becomes the parent, so the filter is deleted with it; whatever `changed`
    // captures must live as long as that widget.
    ResizeWatch(QWidget* watched, std::function<void(int width)> changed)
        : QObject(watched), m_changed(std::move(changed)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            // Qt sets the new geometry before it sends the event, so width() is already the new
            // width.
            m_changed(static_cast<QWidget*>(watched)->width());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(int)> m_changed;
};

// A white page that scrolls up and down, never sideways: the strips wrap to its width.
QScrollArea* MakeScroller(QWidget* parent, QWidget* content) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("pictureScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which is what makes the strips wrap again when the
    // window changes.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    QPalette colours = scroll->palette();
    colours.setColor(QPalette::Window, Qt::white);
    scroll->setPalette(colours);
    return scroll;
}

QPushButton* MakeButton(QWidget* parent, const QString& text, const QString& name) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFocusPolicy(Qt::StrongFocus);
    // In a QDialog a push button is auto-default unless told otherwise, and Enter pressed in
    // another field could then press it.
    button->setAutoDefault(false);
    return button;
}

// The body has no parent yet: the caller fills it through `layout`, handed back by reference, and
// then passes it to SetBody.
QWidget* MakeBody(QVBoxLayout*& layout) {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("pictureBody"));
    layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return body;
}

QHBoxLayout* MakeBar(QVBoxLayout* layout) {
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 3, 4, 3);
    bar->setSpacing(4);
    layout->addLayout(bar);
    return bar;
}

} // namespace

// ---- The trip ----

DlgTripPicture::DlgTripPicture(QWidget* parent) : CDialog(IDD_TRIPPICTURE, parent) {}

DlgTripPicture::~DlgTripPicture() = default;

bool DlgTripPicture::OnInitDialog() {
    CDialog::OnInitDialog();
    QVBoxLayout* layout = nullptr;
    QWidget* body = MakeBody(layout);
    QHBoxLayout* bar = MakeBar(layout);
    m_chooser = new QComboBox(body);
    m_chooser->setObjectName(QStringLiteral("tripChooser"));
    m_chooser->setAccessibleName(QStringLiteral("Chọn lộ trình"));
    m_chooser->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_chooser->setMinimumContentsLength(8);
    for (std::size_t i = 0; i < m_trips.size(); ++i) {
        // Numbers start at 1 for the reader, while the item's index stays the index in m_trips
        // that ShowTrip expects.
        m_chooser->addItem(QStringLiteral("%1. ").arg(i + 1) +
                           ToQString(picture::TripSummaryText(m_trips[i])));
    }
    m_chooser->setVisible(m_trips.size() > 1);
    bar->addWidget(m_chooser, 1);
    if (m_trips.size() <= 1) {
        // The stretch fills the hidden chooser's place and keeps the map button at the right.
        bar->addStretch(1);
    }
    m_mapButton = MakeButton(body, QStringLiteral("Bản đồ"), QStringLiteral("mapButton"));
    m_mapButton->setVisible(m_pMap != nullptr);
    bar->addWidget(m_mapButton);
    if (m_trips.size() <= 1 && m_pMap == nullptr) {
        layout->removeItem(bar); // nothing to choose and no map: the strip alone
        // Deleting a layout leaves its widgets alone: the chooser and the button stay hidden
        // children of the body, so ShowTrip can still use m_chooser.
        delete bar;
    }

    m_strip = new StripWidget;
    m_strip->setObjectName(QStringLiteral("tripStrip"));
    m_scroll = MakeScroller(body, m_strip);
    layout->addWidget(m_scroll, 1);
    SetBody(body);

    // `activated` is sent for a user's choice and not for setCurrentIndex, so ShowTrip can set the
    // chooser without being called again.
    QObject::connect(m_chooser, &QComboBox::activated, m_strip,
                     [this](int index) { ShowTrip(index); });
    QObject::connect(m_mapButton, &QPushButton::clicked, m_strip, [this] { OnMap(); });
    QObject::connect(m_strip, &StripWidget::Tapped, m_strip, [this](const picture::StripHit& hit) {
        // The hit's numbers index the rows laid out now. Route and leg are passed on by value,
        // since ToggleLeg replaces the rows that `row` refers to.
        const picture::StripRow& row = m_strip->Layout().rows[static_cast<std::size_t>(hit.row)];
        if (hit.what == picture::StripHit::What::Badge) {
            OnRoute(row.badges[static_cast<std::size_t>(hit.badge)].route);
        } else if (row.kind == picture::RowKind::Stops || row.kind == picture::RowKind::Passed) {
            ToggleLeg(row.leg);
        }
    });
    ShowTrip(m_shown);
    return true;
}

// An index out of range falls back to 0, even with no trips at all; Refresh handles the empty
// list. The null checks allow a call before the widgets exist.
void DlgTripPicture::ShowTrip(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_trips.size()) {
        index = 0;
    }
    m_shown = index;
    // The flags are numbered by the legs of one trip and would unfold the wrong rides in another.
    m_expanded.clear();
    if (m_chooser != nullptr && m_chooser->currentIndex() != index) {
        m_chooser->setCurrentIndex(index);
    }
    Refresh();
    if (m_scroll != nullptr) {
        m_scroll->verticalScrollBar()->setValue(0);
    }
}

void DlgTripPicture::ToggleLeg(int leg) {
    if (leg < 0) {
        return;
    }
    if (m_expanded.size() <= static_cast<std::size_t>(leg)) {
        // The flags grow on demand: leg 2 on an empty list makes three, of which the last is then
        // turned on. The list may thus be shorter than the trip's legs.
        m_expanded.resize(static_cast<std::size_t>(leg) + 1, false);
    }
    m_expanded[static_cast<std::size_t>(leg)] = !m_expanded[static_cast<std::size_t>(leg)];
    Refresh();
}

void DlgTripPicture::Refresh() {
    if (m_strip == nullptr) {
        return;
    }
    if (m_trips.empty()) {
        m_strip->SetRows({});
        return;
    }
    m_strip->SetRows(
        picture::TripStripRows(m_trips[static_cast<std::size_t>(m_shown)], m_expanded));
}

void DlgTripPicture::OnMap() {
    if (m_pMap == nullptr || m_pGraph == nullptr || m_trips.empty()) {
        return;
    }
    DlgMap dlg;
    dlg.m_pGraph = m_pGraph;
    dlg.m_pMap = m_pMap;
    // The highlight is worked out for the trip shown at this moment, as m_shown was left by
    // ShowTrip.
    dlg.m_highlight = picture::HighlightTrip(*m_pMap, m_trips[static_cast<std::size_t>(m_shown)]);
    dlg.DoModal();
}

void DlgTripPicture::OnRoute(int route) {
    if (m_pGraph == nullptr) {
        return;
    }
    // A new dialog starts with an empty history, so its back button stays hidden until another
    // route is tapped.
    DlgRoutePicture dlg;
    dlg.m_pGraph = m_pGraph;
    dlg.m_pMap = m_pMap;
    dlg.m_route = route;
    dlg.DoModal();
}

// ---- The route ----

DlgRoutePicture::DlgRoutePicture(QWidget* parent) : CDialog(IDD_ROUTEPICTURE, parent) {}

DlgRoutePicture::~DlgRoutePicture() = default;

bool DlgRoutePicture::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_pGraph != nullptr) {
        // Made once from the whole graph and reused for each route shown; Refresh does nothing
        // without it.
        m_stopRoutes.emplace(*m_pGraph);
    }
    QVBoxLayout* layout = nullptr;
    QWidget* body = MakeBody(layout);
    QHBoxLayout* bar = MakeBar(layout);
    m_back = MakeButton(body, QStringLiteral("◀ Quay lại"), QStringLiteral("backButton"));
    bar->addWidget(m_back);
    bar->addStretch(1);
    m_mapButton = MakeButton(body, QStringLiteral("Bản đồ"), QStringLiteral("mapButton"));
    m_mapButton->setVisible(m_pMap != nullptr);
    bar->addWidget(m_mapButton);

    m_tabs = new QTabBar(body);
    m_tabs->setObjectName(QStringLiteral("directionTabs"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(true);
    layout->addWidget(m_tabs);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("routeColumns"));
    auto* columns = new QHBoxLayout(content);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    m_empty = new QLabel(QStringLiteral("Không có tuyến này."), content);
    m_empty->setMargin(8);
    columns->addWidget(m_empty);
    // `column` refers to the slot in m_columns, so the assignment fills the member; the lambda
    // below copies the pointer itself.
    for (StripWidget*& column : m_columns) {
        column = new StripWidget(content);
        // Equal stretch shares the width between the columns, and a shorter strip stays at the top
        // beside a longer one.
        columns->addWidget(column, 1, Qt::AlignTop);
        QObject::connect(column, &StripWidget::Tapped, column,
                         [this, column](const picture::StripHit& hit) {
                             if (hit.what != picture::StripHit::What::Badge) {
                                 return;
                             }
                             const picture::StripRow& row =
                                 column->Layout().rows[static_cast<std::size_t>(hit.row)];
                             ShowRoute(row.badges[static_cast<std::size_t>(hit.badge)].route);
                         });
    }
    m_columns[0]->setObjectName(QStringLiteral("routeColumn0"));
    m_columns[1]->setObjectName(QStringLiteral("routeColumn1"));
    QScrollArea* scroll = MakeScroller(body, content);
    layout->addWidget(scroll, 1);
    SetBody(body);

    QObject::connect(m_back, &QPushButton::clicked, m_tabs, [this] { OnBack(); });
    QObject::connect(m_mapButton, &QPushButton::clicked, m_tabs, [this] { OnMap(); });
    // The click signal is used because Refresh removes and adds tabs, which would set off
    // currentChanged and call back into it. A click beside the tabs gives -1, which
    // ChooseDirection ignores.
    QObject::connect(m_tabs, &QTabBar::tabBarClicked, m_tabs,
                     [this](int tab) { ChooseDirection(tab); });
    new ResizeWatch(scroll, [this](int width) { Fit(width); });

    const int first = m_route;
    m_route = first;
    m_lines = m_pGraph != nullptr ? picture::RouteLines(*m_pGraph, m_route) : std::vector<int>{};
    Refresh();
    return true;
}

// The route being left is remembered, unless it is tapped again. Going 5, 12, 5 leaves the history
// 5, 12, so the first step back shows 12.
void DlgRoutePicture::ShowRoute(int route) {
    if (route != m_route) {
        m_history.push_back(m_route);
    }
    m_route = route;
    m_direction = 0;
    m_lines = m_pGraph != nullptr ? picture::RouteLines(*m_pGraph, m_route) : std::vector<int>{};
    Refresh();
}

void DlgRoutePicture::OnBack() {
    if (m_history.empty()) {
        return;
    }
    // Set here and not through ShowRoute, which would push the route being left and make "back"
    // swing between two routes.
    m_route = m_history.back();
    m_history.pop_back();
    m_direction = 0;
    m_lines = m_pGraph != nullptr ? picture::RouteLines(*m_pGraph, m_route) : std::vector<int>{};
    Refresh();
}

// Keeps m_direction a valid index into m_lines, which ShownLines relies on without checking.
void DlgRoutePicture::ChooseDirection(int tab) {
    if (tab < 0 || static_cast<std::size_t>(tab) >= m_lines.size()) {
        return;
    }
    m_direction = tab;
    Refresh();
}

void DlgRoutePicture::Fit(int width) {
    // Two columns once each has the room of a handheld's screen.
    const bool wide = width >= 480;
    // The strips are rebuilt when the limit is crossed, not at each resize. m_wide is set first,
    // so a resize caused by Refresh showing or hiding the tabs finds nothing to do.
    if (wide != m_wide) {
        m_wide = wide;
        Refresh();
    }
}

std::vector<int> DlgRoutePicture::ShownLines() const {
    std::vector<int> shown;
    if (m_lines.empty()) {
        return shown;
    }
    const std::size_t direction = static_cast<std::size_t>(m_direction);
    if (m_wide && m_lines.size() > 1) {
        shown = {m_lines[0], m_lines[direction == 0 ? 1 : direction]};
    } else {
        shown = {m_lines[direction]};
    }
    return shown;
}

// Brings tabs, columns, the empty notice, the back button and the title in line with the state;
// callers set m_route, m_lines and m_direction before it.
void DlgRoutePicture::Refresh() {
    if (m_tabs == nullptr || m_pGraph == nullptr || !m_stopRoutes) {
        return;
    }
    while (m_tabs->count() > 0) {
        m_tabs->removeTab(0);
    }
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        m_tabs->addTab(ToQString(picture::DirectionName(static_cast<int>(i))));
    }
    m_tabs->setCurrentIndex(m_direction);
    // On a wide screen two lines are both in view and need no tabs; a third does. On a narrow one,
    // two lines already need them.
    m_tabs->setVisible(m_wide ? m_lines.size() > 2 : m_lines.size() > 1);
    // A tab bar changed while its window is not yet shown does not tell its layout its new
    // height; the layout is told here.
    m_tabs->setFixedHeight(m_tabs->sizeHint().height());
    const std::vector<int> shown = ShownLines();
    for (std::size_t i = 0; i < 2; ++i) {
        StripWidget* column = m_columns[i];
        if (i < shown.size()) {
            column->SetRows(picture::RouteLineRows(*m_pGraph, *m_stopRoutes, shown[i]));
            column->show();
        } else {
            column->SetRows({});
            column->hide();
        }
    }
    m_empty->setVisible(shown.empty());
    m_back->setVisible(!m_history.empty());
    SetWindowText(u"Tuyến " + text::FormatInt(m_route));
}

void DlgRoutePicture::OnMap() {
    if (m_pMap == nullptr || m_pGraph == nullptr) {
        return;
    }
    DlgMap dlg;
    dlg.m_pGraph = m_pGraph;
    dlg.m_pMap = m_pMap;
    dlg.m_highlight = picture::HighlightRoute(*m_pMap, *m_pGraph, m_route);
    dlg.DoModal();
}

// ---- The map ----

DlgMap::DlgMap(QWidget* parent) : CDialog(IDD_MAP, parent) {}

DlgMap::~DlgMap() = default;

bool DlgMap::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_pMap == nullptr || m_pGraph == nullptr) {
        return true;
    }
    m_map = new MapWidget(*m_pMap, *m_pGraph);
    // The highlight is moved out, so it must be set again before the dialog is opened another
    // time.
    m_map->SetHighlight(std::move(m_highlight));
    SetBody(m_map);
    return true;
}
