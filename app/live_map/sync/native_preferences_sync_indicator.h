#pragma once

#include "live_map/sync/native_preferences_sync.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vantorel {

/// The toolbar's account sync control: invisible while everything is in step or a sync runs,
/// shown with a badge when changes wait, the sync is unavailable or a manual sync failed; its
/// panel tells the details and starts a sync at once. Follows whichever engine is bound.
class NativePreferencesSyncIndicator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool attention READ attention NOTIFY changed)
    Q_PROPERTY(bool plainCloud READ plainCloud NOTIFY changed)
    Q_PROPERTY(QString badge READ badge NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
    Q_PROPERTY(QStringList panelLines READ panelLines NOTIFY changed)
    Q_PROPERTY(QString refreshLabel READ refreshLabel NOTIFY changed)
    Q_PROPERTY(bool refreshEnabled READ refreshEnabled NOTIFY changed)
    Q_PROPERTY(bool panelOpen READ panelOpen NOTIFY changed)
    /// An engine is bound and not disposed: the workspace's scope tells the screens inside.
    Q_PROPERTY(bool engineLive READ live NOTIFY changed)

public:
    explicit NativePreferencesSyncIndicator(QObject* parent = nullptr);
    ~NativePreferencesSyncIndicator() override;

    /// Binds the current engine (none to unbind); closes the panel and forgets a manual failure.
    void bind(NativePreferencesSync* engine);
    /// The account's name for the panel; "Primary account" when missing or blank.
    void setAccountLabel(std::optional<QString> label);

    /// Rebinds unless it is the engine bound already and still live; the workspace hands it
    /// whichever engine is current.
    void setEngine(QObject* engine);
    /// Rebinds when the label differs.
    void setAccountLabelText(const QString& label);

    bool shown() const;
    bool busy() const;
    bool attention() const;
    /// The plain cloud outline (local and pending), else the cloud with arrows.
    bool plainCloud() const;
    /// "!" under attention, else the pending count ("99+" from 100); empty while busy or without either.
    QString badge() const;
    QString tooltip() const;
    QStringList panelLines() const;
    QString refreshLabel() const;
    bool refreshEnabled() const;
    bool panelOpen() const { return m_panelOpen; }
    bool live() const;

    /// Opens the panel only while the bound engine is live; always closes an open one.
    Q_INVOKABLE void togglePanel();
    Q_INVOKABLE void closePanel();
    /// Where `focusRequested` sends the focus.
    static constexpr const char* focusTrigger = "trigger";
    static constexpr const char* focusRefresh = "refresh";
    static constexpr const char* focusDetails = "details";
    /// Runs focus moves after the frame; without one they run once the event loop turns.
    void setAfterFrame(std::function<void(std::function<void()>)> afterFrame);
    /// The icon's and the badge's colour under attention: amber, lighter on the dark themes.
    Q_INVOKABLE QColor attentionColour(bool darkTheme) const;
    /// The manual sync of the panel's button.
    Q_INVOKABLE void refresh();

    /// n, " change" or " changes", " waiting to upload".
    static QString pendingText(int count);
    static QString stateText(NativePreferencesSyncState state);

signals:
    void changed();
    /// The view moves the focus to the toolbar button, the panel's sync button or its body.
    void focusRequested(const QString& target);

private:
    QCoro::Task<> runRefresh();
    void statusChanged();
    /// After the frame, into the open panel: its body while busy, else its sync button.
    void focusPanel();
    void later(std::function<void()> step);

    QPointer<NativePreferencesSync> m_sync;
    std::optional<NativePreferencesStatus> m_status;
    std::optional<QString> m_accountLabel;
    std::optional<QString> m_error;
    QMetaObject::Connection m_listening;
    QMetaObject::Connection m_engineGone;
    QMetaObject::Connection m_engineClosed;
    int m_generation = 0;
    /// The generation the panel was opened at; -1 before it first opened.
    int m_menuGeneration = -1;
    std::function<void(std::function<void()>)> m_afterFrame;
    bool m_refreshing = false;
    bool m_panelOpen = false;
};

} // namespace vantorel
