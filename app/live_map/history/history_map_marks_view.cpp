/*
 * Keeps the history map's markers, cards, fit button and attribution sheet in step with the map
 * link. The link's inputsChanged signal runs sync(), which works out everything afresh in locals,
 * hands the markers to the list model and stores the cards, signalling only what differs. The
 * model then turns the new list into the smallest row changes it can, so the items in the view
 * survive. Taps and close buttons go the other way, to the screen's replay, and come back as a
 * change only through a later sync().
 */
#include "live_map/history/history_map_marks_view.h"

#include "live_map/history/asset_history_screen.h"
#include "live_map/history/history_screen_replay.h"
#include "live_map/history_replay/history_replay_controller.h"
#include "platform/url_launcher.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace vantorel {

namespace {

// These strings are what the view receives for the kind role. Refuel leaves the switch so that the
// function ends in a return for every value.
QString kindName(HistoryMapMark::Kind kind)
{
    switch (kind) {
    case HistoryMapMark::Kind::Report:
        return QStringLiteral("report");
    case HistoryMapMark::Kind::First:
        return QStringLiteral("first");
    case HistoryMapMark::Kind::Last:
        return QStringLiteral("last");
    case HistoryMapMark::Kind::Selected:
        return QStringLiteral("selected");
    case HistoryMapMark::Kind::Peak:
        return QStringLiteral("peak");
    case HistoryMapMark::Kind::Refuel:
        break;
    }
    return QStringLiteral("refuel");
}

} // namespace

HistoryMapMarksModel::HistoryMapMarksModel(QObject* parent)
    : QAbstractListModel(parent)
{ }

// Works in two passes: rows whose key is no longer wanted go first, then the new list is walked
// from the front, updating, inserting or, if the order changed, resetting.
void HistoryMapMarksModel::setMarks(const QList<HistoryMapMark>& marks)
{
    QHash<QString, qsizetype> wanted;
    for (qsizetype i = 0; i < marks.size(); ++i)
        wanted.insert(marks.at(i).key, i);
    if (wanted.size() != marks.size()) {
        // Keys that repeat cannot be matched: start over.
        beginResetModel();
        m_marks = marks;
        endResetModel();
        return;
    }
    // Runs from the back, so removing a row does not shift the rows still to be looked at.
    for (qsizetype i = m_marks.size() - 1; i >= 0; --i)
        if (!wanted.contains(m_marks.at(i).key)) {
            beginRemoveRows({}, int(i), int(i));
            m_marks.removeAt(i);
            endRemoveRows();
        }
    // Taken after the removals and before any insert: it tells a new marker from an old one that
    // sits at another row.
    QSet<QString> kept;
    for (const HistoryMapMark& mark : std::as_const(m_marks))
        kept.insert(mark.key);
    // Before each step the rows ahead of `i` already equal the new marks ahead of `i`. For rows A,
    // B, C and new marks A, X, C: B was removed above, A matches, X is inserted at row 1, and C
    // then matches at row 2.
    for (qsizetype i = 0; i < marks.size(); ++i) {
        const HistoryMapMark& mark = marks.at(i);
        if (i < m_marks.size() && m_marks.at(i).key == mark.key) {
            if (m_marks.at(i) != mark) {
                // Only the roles that changed: the pin's texts stay as they are while it moves.
                const HistoryMapMark& was = m_marks.at(i);
                QList<int> roles;
                if (was.kind != mark.kind)
                    roles.append(KindRole);
                if (was.at.latitude != mark.at.latitude)
                    roles.append(LatitudeRole);
                if (was.at.longitude != mark.at.longitude)
                    roles.append(LongitudeRole);
                if (was.toolTip != mark.toolTip)
                    roles.append(ToolTipRole);
                if (was.accessibleName != mark.accessibleName)
                    roles.append(AccessibleNameRole);
                if (was.colour != mark.colour)
                    roles.append(ColourRole);
                // `was` refers to this very row, so every comparison must come before it is
                // overwritten. The signal comes after, because views read the new values through
                // data() when they get it.
                m_marks[i] = mark;
                emit dataChanged(index(int(i)), index(int(i)), roles);
            }
        } else if (!kept.contains(mark.key)) {
            beginInsertRows({}, int(i), int(i));
            m_marks.insert(i, mark);
            endInsertRows();
        } else {
            // A kept marker moved in the drawing order.
            beginResetModel();
            // Rows A, B with new marks B, A end here at the first step: row 0 holds A, yet B is an
            // old marker, so it cannot be inserted. The reset makes views rebuild their items.
            m_marks = marks;
            endResetModel();
            return;
        }
    }
}

int HistoryMapMarksModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a row asked for its children has none.
    return parent.isValid() ? 0 : int(m_marks.size());
}

QVariant HistoryMapMarksModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_marks.size())
        return {};
    const HistoryMapMark& mark = m_marks.at(index.row());
    switch (role) {
    case KeyRole:
        return mark.key;
    case KindRole:
        return kindName(mark.kind);
    case LatitudeRole:
        return mark.at.latitude;
    case LongitudeRole:
        return mark.at.longitude;
    case ToolTipRole:
        return mark.toolTip;
    case AccessibleNameRole:
        return mark.accessibleName;
    case ColourRole:
        return mark.colour;
    default:
        return {};
    }
}

// The view's delegates bind to these names, among them the required latitude and longitude of the
// mark item, so a rename here must be made there too.
QHash<int, QByteArray> HistoryMapMarksModel::roleNames() const
{
    return {{KeyRole, "key"},           {KindRole, "kind"},
            {LatitudeRole, "latitude"}, {LongitudeRole, "longitude"},
            {ToolTipRole, "toolTip"},   {AccessibleNameRole, "accessibleName"},
            {ColourRole, "colour"}};
}

HistoryMapMarksState::HistoryMapMarksState(QObject* parent)
    : QObject(parent)
{
    // Fills the sheet's entries before any link is set; satellite counts as off until then.
    syncAttribution();
}

HistoryMapMarksState::~HistoryMapMarksState()
{
    // QObject drops connections only in its own destructor, which runs after this class's members
    // are destroyed. Cutting them here keeps a late signal from running sync() on destroyed
    // members.
    disconnect(m_following);
    disconnect(m_screenFollowing);
}

void HistoryMapMarksState::setExternalHosts(const MapExternalHosts& hosts)
{
    m_hosts = hosts;
    syncAttribution();
}

void HistoryMapMarksState::syncAttribution()
{
    // The history map always draws Mapbox tiles; its feedback link carries no camera.
    const bool satellite = m_mapLink && m_mapLink->screen() && m_mapLink->screen()->satellite();
    QList<MapAttributionLink> links = mapAttributionLinks(m_hosts, MapProvider::mapbox, satellite, std::nullopt);
    const auto same = [](const MapAttributionLink& a, const MapAttributionLink& b) {
        return a.label == b.label && a.url == b.url;
    };
    // The four-iterator form also compares lengths, so a gained or lost entry counts as a change.
    // Equal lists raise no signal, and the view keeps its entries.
    if (std::equal(links.cbegin(), links.cend(), m_attribution.cbegin(), m_attribution.cend(), same))
        return;
    m_attribution = std::move(links);
    emit attributionChanged();
}

QVariantList HistoryMapMarksState::attributionLinks() const
{
    QVariantList out;
    for (const MapAttributionLink& link : attribution())
        out.append(QVariantMap{{QStringLiteral("label"), link.label}, {QStringLiteral("url"), link.url}});
    return out;
}

void HistoryMapMarksState::showAttribution()
{
    if (m_attributionOpen)
        return;
    m_attributionOpen = true;
    emit attributionChanged();
}

void HistoryMapMarksState::closeAttribution()
{
    if (!m_attributionOpen)
        return;
    m_attributionOpen = false;
    emit attributionChanged();
}

void HistoryMapMarksState::openAttribution(int index)
{
    // The copy keeps the address alive through the launch even if the stored list is replaced
    // meanwhile. An index out of range opens nothing and leaves the sheet open.
    const QList<MapAttributionLink> links = m_attribution;
    if (index < 0 || index >= links.size())
        return;
    // The desktop launcher is made on the first opening that finds none set; the unique pointer
    // owns it and `m_launcher` only points to it.
    if (!m_launcher) {
        m_desktopLauncher = std::make_unique<DesktopUrlLauncher>();
        m_launcher = m_desktopLauncher.get();
    }
    m_launcher->launch(links.at(index).url);
    closeAttribution();
}

void HistoryMapMarksState::setMapLink(HistoryMapLink* link)
{
    if (link == m_mapLink)
        return;
    // The old link must be cut off before the new one is stored, or its signals would go on
    // driving this state.
    disconnect(m_following);
    disconnect(m_screenFollowing);
    m_mapLink = link;
    if (link) {
        m_following = connect(link, &HistoryMapLink::inputsChanged, this, &HistoryMapMarksState::sync);
        // The screen, and with it the satellite choice, may come after the link.
        m_screenFollowing =
            connect(link, &HistoryMapLink::linksChanged, this, &HistoryMapMarksState::syncAttribution);
    }
    emit linksChanged();
    // Both run at once instead of waiting for the link's next signal. With a null link, sync()
    // finds no screen and so clears the markers and cards.
    sync();
    syncAttribution();
}

void HistoryMapMarksState::sync()
{
    // The locals start empty, so a missing link, screen, replay or history removes all markers and
    // both cards and disables the fit button.
    QList<HistoryMapMark> marks;
    std::optional<HistoryRefuelCard> refuelCard;
    std::optional<SpeedingCard> speedingCard;
    Fit fit;
    const AssetHistoryScreenState* screen = m_mapLink ? m_mapLink->screen() : nullptr;
    const HistoryScreenReplay* replay = m_mapLink ? m_mapLink->screenReplay() : nullptr;
    if (screen && replay && screen->history()) {
        const bool speedingOnly = m_mapLink->onlySpeeding();
        const auto dateTime = [this](HistoryTimeUs time) { return m_mapLink->dateTimeText(time); };
        // The order of the appends is the drawing order: report, route, peaks, then refuels.
        // Moving one changes which marker lies on top.
        if (std::optional<HistoryMapMark> report =
                historyReportMark(replay->selectedLocation(), replay->selectedLocationLabel()))
            marks.append(*report);
        marks += historyRouteMarks(screen->history()->records(), replay->matchingRecords(), screen->selectedRecord(),
                                  replay->positionRecord(), speedingOnly);
        if (const std::optional<HistorySpeedingOverlay>& overlay = m_mapLink->overlay())
            marks.append(historySpeedingPeakMarks(overlay->stretches()));
        if (!speedingOnly) {
            const QList<HistoryRefuelEvent> refuels = m_mapLink->visibleRefuels();
            marks.append(historyRefuelMarks(refuels, speedingOnly, dateTime));
            refuelCard = historyRefuelCard(replay->selectedRefuel(), refuels, speedingOnly, dateTime);
        }
        const QList<AssetHistoryRecord>& records = screen->history()->records();
        const QList<qsizetype>& shown = replay->matchingRecords();
        // Does not depend on `speedingOnly`: the button stays enabled for the matching records
        // even while their markers are withheld.
        fit.enabled = std::any_of(shown.cbegin(), shown.cend(),
                                  [&](qsizetype index) { return records.at(index).hasPosition(); });
        if (replay->selectedTrip())
            fit.toolTip = QStringLiteral("Fit selected trip");
        if (const HistorySpeedingStretch* stretch = m_mapLink->focusedStretch())
            speedingCard = SpeedingCard{stretch->colour, history_speeding::detailLines(*stretch, screen->zone())};
    }
    // An unchanged list never reaches the model, so a draw that alters no marker costs one
    // comparison.
    if (marks != m_marks.marks())
        m_marks.setMarks(marks);
    // One signal serves both cards and the fit button, so all three are stored before it is sent.
    if (refuelCard != m_refuelCard || speedingCard != m_speedingCard || fit != m_fit) {
        m_refuelCard = std::move(refuelCard);
        m_speedingCard = std::move(speedingCard);
        m_fit = std::move(fit);
        emit cardsChanged();
    }
}

// Finds the marker's source by building the keys again, with the same prefixes as the functions
// that made the markers; a prefix changed in one place must change in both. Keys of the route and
// report markers match nothing and fall through.
void HistoryMapMarksState::tapMark(const QString& key)
{
    HistoryScreenReplay* replay = m_mapLink ? m_mapLink->screenReplay() : nullptr;
    if (!replay)
        return;
    if (const std::optional<HistorySpeedingOverlay>& overlay = m_mapLink->overlay())
        for (const HistorySpeedingStretch& stretch : overlay->stretches())
            if (QStringLiteral("history-speeding-peak-") + stretch.key == key) {
                // Copied out of the stretch first, so the value holds even if the call leads to
                // new stretches. The return leaves the loop without touching the overlay again.
                const Json report = stretch.stretch;
                replay->showSpeedingStretch(*overlay, report);
                return;
            }
    for (const HistoryRefuelEvent& refuel : m_mapLink->visibleRefuels())
        if (QStringLiteral("history-refuel-") + historyRefuelId(refuel) == key) {
            replay->showRefuel(refuel);
            return;
        }
}

void HistoryMapMarksState::fitRoute()
{
    if (HistoryScreenReplay* replay = m_mapLink ? m_mapLink->screenReplay() : nullptr)
        replay->fit();
}

// The card is not cleared here; it goes when a later sync() finds no refuel selected.
void HistoryMapMarksState::closeRefuel()
{
    if (HistoryScreenReplay* replay = m_mapLink ? m_mapLink->screenReplay() : nullptr)
        replay->closeRefuel();
}

void HistoryMapMarksState::closeSpeeding()
{
    if (HistoryScreenReplay* replay = m_mapLink ? m_mapLink->screenReplay() : nullptr)
        replay->closeSpeeding();
}

} // namespace vantorel
