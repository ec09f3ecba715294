#pragma once

#include "live_map/history/history_map_marks.h"
#include "live_map/history/history_screen_view.h"
#include "live_map/controls/map_external_links.h"

#include <QAbstractListModel>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vantorel {

class UrlLauncher;

/// The history map's markers for its view, in drawing order. New markers change only the rows
/// whose marker moved or changed (matched by key) and add or drop the others, so a replay tick
/// moves the selected position's item and leaves every other marker's item alone.
class HistoryMapMarksModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Kept by the map marks state.")

public:
    enum Role { KeyRole = Qt::UserRole + 1, KindRole, LatitudeRole, LongitudeRole, ToolTipRole,
                AccessibleNameRole, ColourRole };

    explicit HistoryMapMarksModel(QObject* parent = nullptr);

    const QList<HistoryMapMark>& marks() const { return m_marks; }
    void setMarks(const QList<HistoryMapMark>& marks);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<HistoryMapMark> m_marks;
};

/// What the history map places over its lines: the first and last location, the selected
/// position and the refuel markers, and the refuel and speeding details cards. Worked out from
/// the map link after each of its draws; the view only places and styles them.
class HistoryMapMarksState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::HistoryMapLink* mapLink READ mapLink WRITE setMapLink NOTIFY linksChanged FINAL)
    /// Each marker as key, kind ("report", "first", "last", "selected", "peak", "refuel"), latitude,
    /// longitude, toolTip, accessibleName and colour, in drawing order.
    Q_PROPERTY(vantorel::HistoryMapMarksModel* marks READ marks CONSTANT FINAL)
    Q_PROPERTY(bool refuelCardShown READ refuelCardShown NOTIFY cardsChanged FINAL)
    Q_PROPERTY(QString refuelTime READ refuelTime NOTIFY cardsChanged FINAL)
    Q_PROPERTY(QString refuelLevels READ refuelLevels NOTIFY cardsChanged FINAL)
    Q_PROPERTY(QString refuelAdded READ refuelAdded NOTIFY cardsChanged FINAL)
    Q_PROPERTY(bool speedingCardShown READ speedingCardShown NOTIFY cardsChanged FINAL)
    Q_PROPERTY(QColor speedingColour READ speedingColour NOTIFY cardsChanged FINAL)
    Q_PROPERTY(QStringList speedingLines READ speedingLines NOTIFY cardsChanged FINAL)
    /// The fit button: enabled while the map shows a record; "Fit selected trip" with a trip
    /// selected, else "Show whole day".
    Q_PROPERTY(bool fitEnabled READ fitEnabled NOTIFY cardsChanged FINAL)
    Q_PROPERTY(QString fitToolTip READ fitToolTip NOTIFY cardsChanged FINAL)
    /// The attribution sheet: open or not, and its entries as [{label, url}] ("© Maxar" only
    /// over satellite imagery).
    Q_PROPERTY(bool attributionOpen READ attributionOpen NOTIFY attributionChanged FINAL)
    Q_PROPERTY(QVariantList attributionLinks READ attributionLinks NOTIFY attributionChanged FINAL)

public:
    explicit HistoryMapMarksState(QObject* parent = nullptr);
    ~HistoryMapMarksState() override;

    HistoryMapLink* mapLink() const { return m_mapLink; }
    void setMapLink(HistoryMapLink* link);
    const QList<HistoryMapMark>& shownMarks() const { return m_marks.marks(); }
    HistoryMapMarksModel* marks() { return &m_marks; }
    bool refuelCardShown() const { return m_refuelCard.has_value(); }
    QString refuelTime() const { return m_refuelCard ? m_refuelCard->time : QString(); }
    QString refuelLevels() const { return m_refuelCard ? m_refuelCard->levels : QString(); }
    QString refuelAdded() const { return m_refuelCard ? m_refuelCard->added : QString(); }
    bool speedingCardShown() const { return m_speedingCard.has_value(); }
    QColor speedingColour() const { return m_speedingCard ? m_speedingCard->colour : QColor(); }
    QStringList speedingLines() const { return m_speedingCard ? m_speedingCard->lines : QStringList(); }

    /// A tap on a marker: a peak shows its stretch, a refuel marker selects its refuel; the
    /// route's markers do nothing.
    Q_INVOKABLE void tapMark(const QString& key);
    Q_INVOKABLE void closeRefuel();
    Q_INVOKABLE void closeSpeeding();
    bool fitEnabled() const { return m_fit.enabled; }
    QString fitToolTip() const { return m_fit.toolTip; }
    /// Fits the camera to the records the map shows.
    Q_INVOKABLE void fitRoute();

    bool attributionOpen() const { return m_attributionOpen; }
    const QList<MapAttributionLink>& attribution() const { return m_attribution; }
    QVariantList attributionLinks() const;
    Q_INVOKABLE void showAttribution();
    Q_INVOKABLE void closeAttribution();
    /// Opens entry `index` of the sheet in the browser and closes the sheet.
    Q_INVOKABLE void openAttribution(int index);
    /// For tests: where pages open (not owned), and the hosts of the attribution pages.
    void setUrlLauncher(UrlLauncher* launcher) { m_launcher = launcher; }
    void setExternalHosts(const MapExternalHosts& hosts);

signals:
    void linksChanged();
    void cardsChanged();
    void attributionChanged();

private:
    void sync();
    void syncAttribution();

    struct SpeedingCard
    {
        QColor colour;
        QStringList lines;
        bool operator==(const SpeedingCard&) const = default;
    };

    QPointer<HistoryMapLink> m_mapLink;
    QMetaObject::Connection m_following;
    QMetaObject::Connection m_screenFollowing;
    QList<MapAttributionLink> m_attribution;
    HistoryMapMarksModel m_marks;
    std::optional<HistoryRefuelCard> m_refuelCard;
    std::optional<SpeedingCard> m_speedingCard;
    struct Fit
    {
        bool enabled = false;
        QString toolTip = QStringLiteral("Show whole day");
        bool operator==(const Fit&) const = default;
    };
    Fit m_fit;
    bool m_attributionOpen = false;
    MapExternalHosts m_hosts = MapExternalHosts::fromEnvironment();
    UrlLauncher* m_launcher = nullptr;
    std::unique_ptr<UrlLauncher> m_desktopLauncher;
};

} // namespace vantorel
