#pragma once

#include "core/keyed_list_model.h"
#include "prestart/ui/prestart_theme.h"
#include "webview/page/profile_preferences.h"
#include "webview/profile_preference_request.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

namespace vantorel {

class Clock;
class Route;
class RouteStack;

/// A step of the preference flow that cannot go on; carries the reason (never shown).
class ProfilePreferenceFlowException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// One choice of a preference picker; its properties are the roles its view reads.
struct ProfilePreferenceItem
{
    Q_GADGET
    Q_PROPERTY(QString value MEMBER value)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(bool selected MEMBER selected)
    Q_PROPERTY(bool pending MEMBER pending)

public:
    QString value;
    QString label;
    bool selected = false;
    /// This value is being applied.
    bool pending = false;

    const QString& key() const { return value; }
    friend bool operator==(const ProfilePreferenceItem&, const ProfilePreferenceItem&) = default;
};

/// The picker of one theme or client choice: the items, the search and the value being applied.
class ProfilePreferencePickerState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the preference presenter")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool isClient READ isClient CONSTANT)
    Q_PROPERTY(QString theme READ theme CONSTANT)
    Q_PROPERTY(vantorel::VNThemeEnum::VNTheme vnTheme READ vnTheme CONSTANT)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    /// The shown items, as a list model that a search or a pending value changes in place.
    Q_PROPERTY(QAbstractItemModel* items READ itemModel CONSTANT)
    Q_PROPERTY(bool pending READ pending NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)

public:
    using Apply = std::function<QCoro::Task<bool>(QString value)>;
    using Item = ProfilePreferenceItem;

    ProfilePreferencePickerState(const ProfilePreferences& preferences, bool isClient, QString theme, Apply apply,
                                 QObject* parent = nullptr);
    ~ProfilePreferencePickerState() override;

    QString title() const;
    bool isClient() const { return m_isClient; }
    QString theme() const { return m_theme; }
    VNTheme vnTheme() const { return vnThemeFromName(m_theme).value_or(VNTheme::light); }
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    /// The items whose label holds the search text.
    QList<Item> shownItems() const;
    bool pending() const { return m_pending.has_value(); }
    QString errorText() const { return m_error.value_or(QString()); }
    /// What the list says when nothing is shown.
    QString emptyText() const;

    /// The route the picker is shown in; closing pops it.
    void setRoute(Route* route);

    /// Applies `value` unless one is already being applied.
    Q_INVOKABLE void select(const QString& value);
    /// Closes without a result, unless a value is being applied.
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    QCoro::Task<> run(QString value);
    QAbstractItemModel* itemModel() const { return m_shown; }
    void refreshShown() { m_shown->setRows(shownItems()); }

    QList<Item> m_items;
    KeyedListModel<Item>* m_shown;
    bool m_isClient;
    QString m_theme;
    Apply m_apply;
    QString m_query;
    std::optional<QString> m_pending;
    std::optional<QString> m_error;
    QPointer<Route> m_route;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// The loading dialog of one preference request: finds a readable page of the session, reads
/// its choices, opens the picker over itself and applies the user's choice in that page.
class ProfilePreferencesLoaderState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the preference presenter")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString theme READ theme CONSTANT)
    Q_PROPERTY(vantorel::VNThemeEnum::VNTheme vnTheme READ vnTheme CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool pageMounted READ pageMounted NOTIFY changed)
    Q_PROPERTY(bool current READ current NOTIFY changed)
    Q_PROPERTY(QObject* hiddenPage READ hiddenPageView NOTIFY changed)

public:
    ProfilePreferencesLoaderState(ProfilePreferenceRequest request, RouteStack& routes, WebPageHostFactory& pages,
                                  Clock& clock, QObject* parent = nullptr);
    ~ProfilePreferencesLoaderState() override;

    QString title() const;
    QString theme() const { return m_request.theme; }
    VNTheme vnTheme() const { return vnThemeFromName(m_request.theme).value_or(VNTheme::light); }
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    bool pageMounted() const { return m_pageMounted; }
    /// The dialog's route is on top (no picker over it).
    bool current() const;
    QObject* hiddenPageView() const;
    /// The page loaded out of sight, once mounted.
    WebPageHost* hiddenPage() const { return m_hidden.get(); }
    /// The open picker, while one is open.
    ProfilePreferencePickerState* picker() const { return m_picker; }

    /// Pushes the dialog route and completes when it has closed.
    QCoro::Task<> run();

    /// Reads the page and runs the picker; does nothing while unmounted or already loading.
    Q_INVOKABLE void load();
    Q_INVOKABLE void cancel();

signals:
    void changed();

private:
    QCoro::Task<> loadAndClose();
    QCoro::Task<> loadStep();
    QCoro::Task<bool> apply(QString value);
    QCoro::Task<bool> confirmHiddenClient(QString value, QString label);
    bool mounted() const;
    bool sourceHolds() const;
    bool pageHolds() const;
    WebPageHost* hostOf(const std::optional<QString>& candidate) const;
    bool hostBroken(WebPageHost* host) const;
    void mountHiddenPage();

    ProfilePreferenceRequest m_request;
    RouteStack& m_routes;
    WebPageHostFactory& m_pages;
    Clock& m_clock;
    QPointer<Route> m_route;
    QPointer<ProfilePreferencePickerState> m_picker;
    QPointer<Route> m_pickerRoute;
    std::unique_ptr<WebPageHost> m_hidden;
    bool m_hiddenExpired = false;
    bool m_loading = false;
    bool m_failed = false;
    bool m_pageMounted = false;

    // What the load step read, for the apply step.
    std::optional<QString> m_readTab;
    QPointer<WebPageHost> m_readHost;
    quint64 m_readSerial = 0;
    QString m_readToken;
    std::optional<ProfilePreferences> m_preferences;

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// Runs preference requests as dialogs on the route stack.
class RoutedProfilePreferencePresenter : public QObject, public ProfilePreferencePresenter
{
    Q_OBJECT

public:
    RoutedProfilePreferencePresenter(RouteStack& routes, WebPageHostFactory& pages, Clock& clock,
                                     QObject* parent = nullptr);

    QCoro::Task<> show(ProfilePreferenceRequest request) override;

private:
    RouteStack& m_routes;
    WebPageHostFactory& m_pages;
    Clock& m_clock;
};

} // namespace vantorel
