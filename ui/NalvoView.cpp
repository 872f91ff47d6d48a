#include "ui/NalvoView.h"

#include "base/StringOps.h"
#include "network/CityCatalogue.h"
#include "platform/Command.h"
#include "platform/MessageBox.h"
#include "platform/Resource.h"
#include "platform/System.h"
#include "platform/WaitCursor.h"
#include "ui/DlgBusPath.h"
#include "ui/DlgCity.h"
#include "ui/DlgFindBusPath.h"
#include "ui/resource.h"

#include <QPainter>
#include <filesystem>

namespace {

const CommandEntry<CNalvoView> kCommands[] = {
    {ID_FINDBUSPATH, &CNalvoView::OnFindTrip},
    {ID_CITY, &CNalvoView::OnCity},
    {ID_BUSPATH, &CNalvoView::OnRouteList},
};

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
    const std::string beside = programFolder + "Data/";
    const std::string installed = programFolder + "../share/nalvo/Data/";
    std::error_code ec;
    if (!std::filesystem::is_directory(beside, ec) &&
        std::filesystem::is_directory(installed, ec)) {
        return installed;
    }
    return beside;
}

void CNalvoView::OnCity() {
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
        if (dlg.DoModal() != IDOK || dlg.m_city.empty()) {
            return; // cancelled: the network stays as it was
        }
        chosen = dlg.m_city;
    }

    CWaitCursor wait;
    if (chosen.empty()) {
        m_graph.Load(kFixedFiles);
        return;
    }
    // One path, loaded as it stands: a city's file name may hold ";".
    m_graph.LoadFiles({text::FromNativeBytes(cityFolder) + chosen});
}

void CNalvoView::OnRouteList() {
    DlgBusPath dlg;
    dlg.m_pGraph = &m_graph;
    dlg.DoModal();
}

const search::StopIndex& CNalvoView::StopIndex() {
    if (!m_stopIndex.IsFor(m_graph)) {
        m_stopIndex = search::StopIndex(m_graph);
    }
    return m_stopIndex;
}

void CNalvoView::OnFindTrip() {
    DlgFindBusPath dlg;
    dlg.m_pGraph = &m_graph;
    dlg.m_pStopIndex = &StopIndex();
    dlg.DoModal();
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
