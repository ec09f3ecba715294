#pragma once

#include "live_map/client/panel_load.h"
#include "live_map/share/asset_share_api.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <iterator>
#include <memory>
#include <optional>

class QQmlComponent;
class QQuickItem;

namespace vantorel {

class Clock;
class Route;

/// The share sheet of one asset: lists its public links, makes a new one of a recent history
/// window, and forgets everything it read as soon as its opener's context stops being current
/// (another asset, a hidden tab, the app in the background). One request at a time; results that
/// come after a clearing are dropped.
class AssetShareSheetState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString assetLine READ assetLine CONSTANT)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool mayHaveBeenCreated READ mayHaveBeenCreated NOTIFY changed)
    Q_PROPERTY(bool working READ working NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool canAct READ canAct NOTIFY changed)
    Q_PROPERTY(bool canGenerate READ canGenerate NOTIFY changed)
    Q_PROPERTY(bool confirming READ confirming NOTIFY changed)
    /// The URL last put on the clipboard.
    Q_PROPERTY(QString copiedUrl READ copiedUrl NOTIFY changed)
    /// The window choice is the custom one; its bounds are then shown and picked.
    Q_PROPERTY(bool custom READ custom NOTIFY changed)
    Q_PROPERTY(QString customStartText READ customStartText NOTIFY changed)
    Q_PROPERTY(QString customEndText READ customEndText NOTIFY changed)
    Q_PROPERTY(int windowIndex READ windowIndex WRITE setWindowIndex NOTIFY changed)
    Q_PROPERTY(QStringList windowLabels READ windowLabels CONSTANT)
    Q_PROPERTY(int expiryIndex READ expiryIndex WRITE setExpiryIndex NOTIFY changed)
    Q_PROPERTY(QStringList expiryLabels READ expiryLabels CONSTANT)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY changed)
    Q_PROPERTY(QString createdUrl READ createdUrl NOTIFY changed)
    /// [{token, label, state, history, expires, url, canCopy, canRevoke}] in the platform's order.
    Q_PROPERTY(QVariantList links READ linksForView NOTIFY changed)

public:
    static inline const QString hiddenNotice =
        QStringLiteral("Refresh existing links to continue after returning to this asset.");
    static inline const QString genericFailure =
        QStringLiteral("Could not update share links. Please refresh the links and try again.");
    static inline const QString invalidWindow = QStringLiteral("Choose a valid history window.");
    static inline const QString copyFailure = QStringLiteral("Could not copy the link. Select and copy the URL.");
    /// The windows offered by their number of days; the custom one follows them.
    static constexpr int windowDays[] = {1, 7, 30};
    static constexpr int customWindow = int(std::size(windowDays));
    /// Puts text on the clipboard; false when that failed.
    using Clipboard = std::function<bool(const QString&)>;
    static constexpr int expiryDays[] = {1, 7, 30, 90};

    AssetShareSheetState(NativeAssetShareApi api, QString assetLine, Clock& clock, QObject* parent = nullptr);
    ~AssetShareSheetState() override;

    QString assetLine() const { return m_assetLine; }
    QString message() const { return m_message.value_or(QString()); }
    bool mayHaveBeenCreated() const { return m_mayHaveBeenCreated; }
    bool working() const { return m_working; }
    bool loaded() const { return m_loaded; }
    bool blocked() const { return m_blocked; }
    bool active() const { return m_front.conditions().current; }
    /// Shown, in the foreground and current for its opener.
    bool contextActive() const { return m_front.inFront(); }
    bool canAct() const { return !m_working && !m_confirming && !m_blocked && !m_closed && contextActive(); }
    bool confirming() const { return m_confirming; }
    QString copiedUrl() const { return m_copied.value_or(QString()); }
    bool custom() const { return m_windowIndex == customWindow; }
    QDateTime customStart() const { return m_customStart; }
    QDateTime customEnd() const { return m_customEnd; }
    QString customStartText() const;
    QString customEndText() const;
    bool canGenerate() const { return canAct() && m_loaded && !m_mayHaveBeenCreated; }
    int windowIndex() const { return m_windowIndex; }
    void setWindowIndex(int index);
    static QStringList windowLabels();
    int expiryIndex() const { return m_expiryIndex; }
    void setExpiryIndex(int index);
    static QStringList expiryLabels();
    QString label() const { return m_label; }
    void setLabel(const QString& label);
    QString createdUrl() const { return m_created ? m_created->url.toString() : QString(); }
    const QList<AssetShareLink>& links() const { return m_links; }
    QVariantList linksForView() const;

    /// The opener's context is current; when it is not, what was read is forgotten.
    void setActive(bool active);
    /// The sheet's route or tab is shown; hidden, what was read is forgotten.
    void setVisible(bool visible);
    /// The app is resumed; otherwise what was read is forgotten.
    void setForeground(bool foreground);
    /// None: the system clipboard.
    void setClipboard(Clipboard clipboard) { m_clipboard = std::move(clipboard); }
    /// Called once when a new sign-in is needed (the sheet closes through it).
    void setOnSignInRequired(std::function<void()> callback) { m_onSignInRequired = std::move(callback); }
    /// The sheet is gone: nothing more lands.
    void close();

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void generate();
    Q_INVOKABLE void copy(const QString& url);

    /// Opens the revoke confirmation of a link that is not revoked; false when the sheet cannot
    /// act or holds no such link.
    Q_INVOKABLE bool beginRevoke(const QString& token);
    /// The confirmation's question for a link of the list.
    Q_INVOKABLE QString revokeQuestion(const QString& token) const;
    /// The confirmation's answer; only a yes while nothing changed revokes.
    Q_INVOKABLE void answerRevoke(const QString& token, bool yes);

    /// Where a custom bound's pickers start: its date (today when it lies after now), hour, minute.
    Q_INVOKABLE QDate pickerDate(bool start) const;
    Q_INVOKABLE int pickerHour(bool start) const;
    Q_INVOKABLE int pickerMinute(bool start) const;
    /// The last day the date picker offers (the first is 1 January 1970).
    Q_INVOKABLE QDate pickerLastDate() const;
    /// A picked local day, hour and minute becomes the bound; false for a day outside the
    /// picker's span or a time that does not exist.
    Q_INVOKABLE bool pickCustom(bool start, QDate date, int hour, int minute);
    /// The view's form of both: {year, month, day, hour, minute, lastYear}, and the parts picked.
    Q_INVOKABLE QVariantMap pickerStartsAt(bool start) const;
    Q_INVOKABLE bool pickCustomParts(bool start, int year, int month, int day, int hour, int minute);

    /// "Revoked", "Active" or "Expired", then " · " and the views.
    static QString linkState(const AssetShareLink& link);

signals:
    void changed();

private:
    bool current(quint64 generation) const { return !m_closed && generation == m_generation && contextActive(); }
    void clearPrivateData();
    // Leaving the context forgets the links.
    void follow(PanelFront::Change change);
    QCoro::Task<> runRevoke(quint64 generation, AssetShareLink link);
    void report(const std::exception_ptr& failure);
    QCoro::Task<> runRefresh(quint64 generation);
    QCoro::Task<> runGenerate(quint64 generation, AssetShareDraft draft);
    /// After a change of the links, the list as the platform has it now.
    QCoro::Task<> readLinksAgain(quint64 generation);
    /// The work of `generation` ended, with `failure` or without.
    void endWork(quint64 generation, const std::exception_ptr& failure);

    NativeAssetShareApi m_api;
    QString m_assetLine;
    Clock& m_clock;
    std::function<void()> m_onSignInRequired;
    std::optional<QString> m_message;
    bool m_mayHaveBeenCreated = false;
    bool m_working = false;
    bool m_loaded = false;
    bool m_blocked = false;
    PanelFront m_front{PanelFront::Conditions{.shown = true, .foreground = true, .current = true}};
    bool m_confirming = false;
    bool m_closed = false;
    std::optional<QString> m_copied;
    Clipboard m_clipboard;
    QDateTime m_customStart;
    QDateTime m_customEnd;
    int m_windowIndex = 1;
    int m_expiryIndex = 1;
    QString m_label;
    std::optional<AssetShareCreated> m_created;
    QList<AssetShareLink> m_links;
    quint64 m_generation = 0;
    quint64 m_revokeGeneration = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// Shows the share sheet of `state` over the navigator of `context` (a glass sheet of at most
/// 0.9 of the height) with `content` as its body, and reads the links; a new sign-in closes the
/// sheet first and then runs `onSignInRequired`. The state is closed when the sheet closes.
/// Throws std::logic_error when `context` is in no navigator.
Route* showAssetShareSheet(QQuickItem* context, AssetShareSheetState* state, QQmlComponent* content,
                           std::function<void()> onSignInRequired);

} // namespace vantorel
