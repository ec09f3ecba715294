#pragma once

#include "core/json.h"
#include "live_map/client/live_map_api.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class NativeAssetControlApi;

/// The two platform operations of tag enrolment, so one screen serves the live map and asset
/// control alike.
struct BeaconEnrollmentApi
{
    std::function<QCoro::Task<Json>(LiveMapQueryItems query)> options;
    std::function<QCoro::Task<Json>(Json body)> enroll;

    /// The live map's operations under the map client `clientId` (none: the map's own). The
    /// enrolment is sent at most once: a connection lost on the way is never resent.
    static BeaconEnrollmentApi forMap(LiveMapApi* api, std::optional<QString> clientId);
    /// Asset control's operations under its client's pinned session.
    static BeaconEnrollmentApi forAssetControl(NativeAssetControlApi& api);
};

/// The MAC address as 12 upper-case hexadecimal digits: 12 digits, or six pairs joined by
/// one kind of separator (":" or "-"), blanks around it ignored.
std::optional<QString> normalizedBeaconMac(const QString& text);

/// "reference · name", without empty or repeated parts.
QString beaconAssetLabel(const Json& asset);

namespace enrollment_text {
inline constexpr QStringView badMac = u"Enter the 12 hexadecimal characters printed on the tag.";
inline constexpr QStringView unexpectedReply = u"Unexpected enrollment response.";
inline constexpr QStringView checkAssets = u"Check the assets before trying again.";
inline constexpr QStringView noSites = u"No sites are available for tag registration.";
inline constexpr QStringView sitesFailed = u"Could not load tag registration. Try again.";
inline constexpr QStringView siteFailed = u"Could not load this site's registration options. Try again.";
inline constexpr QStringView searchFailed = u"Could not search the site's assets. Try again.";
inline constexpr QStringView saveFailed = u"Could not register the tags. Try again.";
inline constexpr QStringView noMatches = u"No matching assets in this site.";
inline constexpr QStringView receiverChanged = u"Receiver changed.";
inline constexpr QStringView invalidDiscoveryPage = u"Invalid discovery page.";
inline constexpr QStringView discoveriesFailed = u"Could not load unregistered tags. Try again.";
inline constexpr QStringView noDiscoveries = u"No unregistered tags detected";
inline constexpr QStringView retryDiscoveries = u"Retry loading tags · ";
} // namespace enrollment_text

/// A failure's text for the person: the platform's own sentence or the client's sentence for
/// a platform failure, else `fallback` (the detail goes to the log).
QString beaconFailureText(const std::exception_ptr& failure, QStringView fallback);

class BeaconAssetChooserState;

/// The enrolment screen's state: single-tag mode (a typed MAC) when no tags are given, else
/// batch mode for a receiver's discovered tags. An enrolment whose outcome is unknown (a reply
/// of the wrong form, a time-out or a connection lost after sending) locks the form so the same
/// tags cannot be sent twice; only Back is left.
class BeaconEnrollmentState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen's host.")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool batch READ isBatch CONSTANT)
    Q_PROPERTY(int count READ count CONSTANT)
    Q_PROPERTY(bool sitesLoaded READ sitesLoaded NOTIFY changed)
    Q_PROPERTY(QVariantList sites READ siteList NOTIFY changed)
    Q_PROPERTY(QString selectedSiteId READ selectedSiteId NOTIFY changed)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool saving READ isSaving NOTIFY changed)
    Q_PROPERTY(bool locked READ isLocked NOTIFY changed)
    Q_PROPERTY(bool showProgress READ showProgress NOTIFY changed)
    Q_PROPERTY(bool showRetry READ showRetry NOTIFY changed)
    Q_PROPERTY(bool showNoSites READ showNoSites NOTIFY changed)
    Q_PROPERTY(bool inputsEnabled READ inputsEnabled NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY changed)
    Q_PROPERTY(QString mac READ mac WRITE setMac NOTIFY changed)
    Q_PROPERTY(QVariantList tagBlocks READ tagBlocks NOTIFY changed)
    /// The asset chooser open for one tag, or null.
    Q_PROPERTY(vantorel::BeaconAssetChooserState* chooser READ chooser NOTIFY chooserChanged)

public:
    BeaconEnrollmentState(BeaconEnrollmentApi api, std::optional<QString> siteId, std::optional<QString> clientId,
                          std::optional<QString> receiverId, QList<Json> tags, QObject* parent = nullptr);
    ~BeaconEnrollmentState() override;

    QString title() const;
    bool isBatch() const { return !m_tags.isEmpty(); }
    int count() const { return m_count; }
    bool sitesLoaded() const { return m_sites.has_value(); }
    QVariantList siteList() const;
    QString selectedSiteId() const { return m_siteId.value_or(QString()); }
    bool canCreate() const { return m_canCreate; }
    QString error() const { return m_error.value_or(QString()); }
    bool isSaving() const { return m_saving; }
    bool isLocked() const { return m_locked; }
    bool showProgress() const { return !m_sites && !m_error; }
    bool showRetry() const { return !m_sites && m_error && !m_locked; }
    bool showNoSites() const { return m_sites && m_sites->isEmpty(); }
    bool inputsEnabled() const { return !m_saving && !m_locked; }
    bool canSave() const;
    bool canGoBack() const { return !m_saving; }
    QString saveLabel() const;
    QString mac() const { return m_mac; }
    void setMac(const QString& mac);
    /// Per tag: {identifier, assetLabel, hasAsset, showName, name, pairs: [{beaconId, label}],
    /// pair, chooseLabel}.
    QVariantList tagBlocks() const;

    /// The unpaired tags of tag `index`'s chosen asset of the other kind.
    QList<Json> pairCandidates(int index) const;

    Q_INVOKABLE void loadSites();
    Q_INVOKABLE void chooseSite(const QString& siteId);
    Q_INVOKABLE void setName(int index, const QString& name);
    Q_INVOKABLE void setPair(int index, const QString& beaconId);
    /// The chooser's answer for tag `index`, taken only while `siteId` is still selected.
    void takeAsset(int index, const QString& siteId, const Json& asset);
    Q_INVOKABLE void clearAsset(int index);
    /// Opens the asset chooser of the selected site for tag `index` (a chooser already open
    /// goes); the row chosen there becomes the tag's asset and the chooser closes.
    Q_INVOKABLE void chooseAsset(int index);
    Q_INVOKABLE void closeChooser();
    BeaconAssetChooserState* chooser() const { return m_chooser; }
    Q_INVOKABLE void save();

    const BeaconEnrollmentApi& api() const { return m_api; }
    /// The body save() sends.
    Json body() const;

signals:
    void changed();
    /// The enrolment went through: the platform's row per tag, in order.
    void completed(const QVariantList& rows);
    void chooserChanged();

private:
    QCoro::Task<> runLoadSites();
    QCoro::Task<> runSiteChange(std::optional<QString> siteId);
    QCoro::Task<> runSave(Json body);
    bool isMacTag(int index) const;

    BeaconEnrollmentApi m_api;
    std::optional<QString> m_initialSite;
    std::optional<QString> m_clientId;
    std::optional<QString> m_receiverId;
    QList<Json> m_tags;
    int m_count = 1;
    QString m_mac;
    QStringList m_names;
    QList<std::optional<Json>> m_assets;
    QList<std::optional<QString>> m_pairs;
    std::optional<QList<Json>> m_sites;
    std::optional<QString> m_siteId;
    std::optional<QString> m_error;
    bool m_saving = false;
    bool m_locked = false;
    bool m_canCreate = false;
    quint64 m_siteGeneration = 0;
    QPointer<BeaconAssetChooserState> m_chooser;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// The asset chooser of the enrolment screen: follows only the newest search.
class BeaconAssetChooserState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the enrolment screen.")
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rowList NOTIFY changed)

public:
    BeaconAssetChooserState(BeaconEnrollmentApi api, QString siteId, QObject* parent = nullptr);
    ~BeaconAssetChooserState() override;

    Q_INVOKABLE void search(const QString& text);
    bool isLoading() const { return m_loading; }
    QString error() const { return m_error.value_or(QString()); }
    QString emptyText() const;
    QVariantList rowList() const;
    const QList<Json>& rows() const { return m_rows; }
    Q_INVOKABLE void choose(int index);

signals:
    void changed();
    void chosen(const QString& siteId, const QVariant& row);

private:
    QCoro::Task<> run(QString query, quint64 generation);

    BeaconEnrollmentApi m_api;
    QString m_siteId;
    QList<Json> m_rows;
    std::optional<QString> m_error;
    bool m_loading = false;
    quint64 m_generation = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// The "Unregistered tags" panel of a receiver: its discovered tags page by page, up to 100
/// ticked for registration.
class BeaconDiscoveriesState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the details host.")
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool showLoadMore READ showLoadMore NOTIFY changed)
    Q_PROPERTY(bool showEmpty READ showEmpty NOTIFY changed)
    Q_PROPERTY(bool canManage READ canManage NOTIFY changed)
    Q_PROPERTY(QString registerLabel READ registerLabel NOTIFY changed)
    /// The retry button's text while a page failed, else empty.
    Q_PROPERTY(QString retryText READ retryText NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    /// The register button shows once tags may be managed and some are listed; it works once
    /// one is ticked.
    Q_PROPERTY(bool showRegister READ showRegister NOTIFY changed)
    Q_PROPERTY(bool canRegister READ canRegister NOTIFY changed)
    /// [{key, title, subtitle, ticked, enabled}] in first-seen order.
    Q_PROPERTY(QVariantList rows READ rowList NOTIFY changed)

public:
    static constexpr int pageSize = 50;
    static constexpr int maxTicked = 100;

    BeaconDiscoveriesState(LiveMapApi* api, QString receiverId, std::optional<QString> clientId,
                           std::optional<BeaconEnrollmentApi> enrollment, QObject* parent = nullptr);
    ~BeaconDiscoveriesState() override;

    Q_INVOKABLE void load();
    Q_INVOKABLE void toggle(const QString& key);
    bool isLoading() const { return m_loading; }
    QString error() const { return m_error.value_or(QString()); }
    bool showLoadMore() const { return m_nextOffset && !m_loading && !m_error; }
    bool showEmpty() const { return m_keys.isEmpty() && !m_loading && !m_error; }
    bool canManage() const { return m_canManage; }
    QString registerLabel() const { return QStringLiteral("Register selected (%1)").arg(m_selection.size()); }
    QString retryText() const { return m_error ? enrollment_text::retryDiscoveries.toString() + *m_error : QString(); }
    QString emptyText() const { return showEmpty() ? enrollment_text::noDiscoveries.toString() : QString(); }
    bool showRegister() const { return m_canManage && !m_keys.isEmpty(); }
    bool canRegister() const { return showRegister() && !m_selection.isEmpty(); }
    QVariantList rowList() const;
    QStringList keys() const { return m_keys; }
    const QStringList& selection() const { return m_selection; }
    std::optional<qint64> nextOffset() const { return m_nextOffset; }
    bool canTick(const QString& key) const;

    /// The enrolment screen's state for the ticked tags; the host pushes its view.
    std::unique_ptr<BeaconEnrollmentState> makeEnrollment() const;
    /// The enrolment screen came back with its rows: start over and tell the owner.
    void registered();

signals:
    void changed();
    /// Tags of the receiver were registered.
    void tagsChanged();

private:
    QCoro::Task<> runLoad(qint64 offset);

    QPointer<LiveMapApi> m_api;
    QString m_receiverId;
    std::optional<QString> m_clientId;
    std::optional<BeaconEnrollmentApi> m_enrollment;
    QStringList m_keys;
    QHash<QString, Json> m_rows;
    QStringList m_selection;
    std::optional<qint64> m_nextOffset = 0;
    std::optional<QString> m_siteId;
    std::optional<QString> m_replyClientId;
    std::optional<QString> m_error;
    bool m_loading = false;
    bool m_canManage = false;
    quint64 m_generation = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vantorel
