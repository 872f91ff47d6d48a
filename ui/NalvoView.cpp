#include "ui/NalvoView.h"

#include "base/StringOps.h"
#include "network/CityCatalogue.h"
#include "platform/Command.h"
#include "platform/MessageBox.h"
#include "platform/Resource.h"
#include "platform/System.h"
#include "platform/WaitCursor.h"
#include "ui/CityName.h"
#include "ui/DlgBusPath.h"
#include "ui/DlgCity.h"
#include "ui/DlgFindBusPath.h"
#include "ui/resource.h"

#include <QLabel>
#include <QPainter>

namespace {

const CommandEntry<CNalvoView> kCommands[] = {
    {ID_FINDBUSPATH, &CNalvoView::OnFindTrip},
    {ID_CITY, &CNalvoView::OnCity},
    {ID_BUSPATH, &CNalvoView::OnRouteList},
};

// What the network of the storage card's files is called, where a city's name would be.
constexpr char16_t kStorageCardName[] = u"Thẻ nhớ";

// How long a notice stays up.
constexpr int kNoticeMs = 4000;

} // namespace

CNalvoView::CNalvoView(QWidget* parent) : QWidget(parent), m_bitmap(platform::LoadBitmap(IDB_BUS)) {
    setObjectName(QStringLiteral("CNalvoView"));
    setAutoFillBackground(true);
    // The search tells why it found no way; the traveller reads it in a message box.
    m_graph.m_dijkstra.SetNotifier([](const CString& message) { AfxMessageBox(message, MB_OK); });
}

CNalvoView::~CNalvoView() = default;

bool CNalvoView::OnCmdMsg(int id) {
    return DispatchCommand<CNalvoView>(*this, kCommands, id);
}

std::string CNalvoView::CityFolder(const std::string& programFolder) {
    return BUS::CityFolder(programFolder);
}

void CNalvoView::OnCity() {
    ChooseCity();
}

bool CNalvoView::ChooseCity() {
    // The network of the storage card's two route files, for a machine without city files.
    static constexpr char16_t kFixedFiles[] = u"\\Storage Card\\Di.txt;\\Storage Card\\Ve.txt";

    const std::string programFolder = platform::ProgramFolder();
    std::string cityFolder;
    std::vector<CString> cities;
    if (!programFolder.empty()) {
        cityFolder = CityFolder(programFolder);
        CWaitCursor wait;
        if (std::optional<std::vector<CString>> found = BUS::ListCityFiles(cityFolder)) {
            cities = std::move(*found);
        }
    }

    CString chosen;
    if (cities.size() == 1) {
        chosen = cities.front();
    } else if (cities.size() > 1) {
        // No wait cursor here: the dialog waits for the traveller, not the traveller for it.
        DlgCity dlg;
        dlg.m_cities = cities;
        dlg.m_current = m_cityFile; // it opens on the city loaded, so that OK alone keeps it
        if (dlg.DoModal() != IDOK || dlg.m_city.empty()) {
            return false; // cancelled: the network stays as it was
        }
        chosen = dlg.m_city;
    }

    CWaitCursor wait;
    if (chosen.empty()) {
        std::vector<CString> files;
        Split(kFixedFiles, files, u";");
        LoadNetwork(files);
        SetCity({}, m_graph.m_stopNames.empty() ? CString() : CString(kStorageCardName));
        return true;
    }
    // One path, loaded as it stands: a city's file name may hold ";".
    LoadNetwork({text::FromNativeBytes(cityFolder) + chosen});
    SetCity(chosen, CityDisplayName(chosen));
    return true;
}

void CNalvoView::LoadNetwork(const std::vector<CString>& files) {
    m_graph.LoadFiles(files);
    // The stops' coordinates, beside the route files, for the journey planner's walks.
    m_planner.LoadCoordinates(m_graph, files);
}

void CNalvoView::SetCity(const CString& file, const CString& name) {
    m_cityFile = file;
    m_cityName = name;
    emit CityChanged();
}

bool CNalvoView::HasNetwork() const {
    return !m_graph.m_stopNames.empty();
}

void CNalvoView::OnRouteList() {
    // With nothing loaded yet, the traveller first chooses the city whose routes to see.
    if (!HasNetwork() && !ChooseCity()) {
        return;
    }
    DlgBusPath dlg;
    dlg.m_pGraph = &m_graph;
    dlg.m_pMap = Map();
    dlg.DoModal();
}

const search::StopIndex& CNalvoView::StopIndex() {
    if (!m_stopIndex.IsFor(m_graph)) {
        m_stopIndex = search::StopIndex(m_graph);
    }
    return m_stopIndex;
}

void CNalvoView::LoadRouteFiles(const std::vector<CString>& files) {
    LoadNetwork(files);
}

const picture::MapNetwork* CNalvoView::Map() {
    if (m_map.generation != m_graph.Generation()) {
        CWaitCursor wait;
        const BUS::StopCoordinates* coordinates = m_planner.CoordinatesFor(m_graph);
        const picture::StopPositions positions =
            coordinates != nullptr ? picture::PositionsOf(*coordinates) : picture::StopPositions();
        m_map.map =
            positions.Empty() ? nullptr : std::make_unique<picture::MapNetwork>(m_graph, positions);
        m_map.generation = m_graph.Generation();
    }
    return m_map.map.get();
}

void CNalvoView::OnFindTrip() {
    if (!HasNetwork() && !ChooseCity()) {
        return;
    }
    DlgFindBusPath dlg;
    dlg.m_pGraph = &m_graph;
    // Made once per load, by the first dialog that needs them.
    dlg.m_pStopIndex = &m_stopIndex;
    dlg.m_pPlaces = &m_places;
    dlg.m_pStopOrder = &m_stopOrder;
    dlg.m_pPlanner = &m_planner;
    dlg.m_suggest = m_lastTrip.suggest;
    dlg.m_pMap = Map();
    // The stops of the last trip asked for, while the network is the one they were chosen in.
    if (m_lastTrip.generation == m_graph.Generation()) {
        dlg.m_startStop = m_lastTrip.start;
        dlg.m_endStop = m_lastTrip.end;
    }
    dlg.DoModal();
    m_lastTrip = {m_graph.Generation(), dlg.m_startStop, dlg.m_endStop, dlg.m_suggest};
}

void CNalvoView::ShowNotice(const QString& text) {
    if (m_notice == nullptr) {
        m_notice = new QLabel(this);
        m_notice->setObjectName(QStringLiteral("notice"));
        m_notice->setWordWrap(true);
        m_notice->setAlignment(Qt::AlignCenter);
        m_notice->setAutoFillBackground(true);
        m_notice->setMargin(4);
        QPalette palette = m_notice->palette();
        palette.setColor(QPalette::Window, QColor(0x1f, 0x3f, 0x7f));
        palette.setColor(QPalette::WindowText, Qt::white);
        m_notice->setPalette(palette);
        m_noticeTimer.setSingleShot(true);
        connect(&m_noticeTimer, &QTimer::timeout, m_notice, &QLabel::hide);
    }
    m_notice->setText(text);
    PlaceNotice();
    m_notice->show();
    m_notice->raise();
    m_noticeTimer.start(kNoticeMs);
}

QString CNalvoView::Notice() const {
    return m_notice != nullptr && m_notice->isVisible() ? m_notice->text() : QString();
}

void CNalvoView::PlaceNotice() {
    if (m_notice == nullptr) {
        return;
    }
    // Along the bottom of the view, above the menu bar, where the eye goes after pressing New.
    const int margin = 6;
    const int width = std::max(1, this->width() - 2 * margin);
    const int height = m_notice->heightForWidth(width);
    m_notice->setGeometry(margin, this->height() - height - margin, width, height);
}

void CNalvoView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceNotice();
}

QPoint CNalvoView::PicturePosition(const QRect& client, const QSize& picture) {
    const int left = client.left();
    const int top = client.top();
    const int right = client.left() + client.width();
    const int bottom = client.top() + client.height();
    return {left + (right - left - picture.width()) / 2,
            top + (bottom - top - picture.height()) / 2};
}

void CNalvoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    OnDraw(painter);
}

void CNalvoView::OnDraw(QPainter& painter) {
    if (m_bitmap.isNull()) {
        return;
    }
    // The picture keeps its own size: one pixel of it to one logical pixel, never scaled.
    const QSize size = m_bitmap.size() / m_bitmap.devicePixelRatio();
    painter.drawImage(QRect(PicturePosition(rect(), size), size), m_bitmap);
}
