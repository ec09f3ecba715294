#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vantorel {

/// The recent movement button of the details header: its face, texts and menu. The menu changes
/// nothing itself; a choice goes to the owner's callbacks, and only from a menu that is still the
/// current one (each opening, a disabling and the removal start a new generation).
class RecentMovementMenuState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int minutes READ minutes WRITE setMinutes NOTIFY changed)
    Q_PROPERTY(bool loading READ loading WRITE setLoading NOTIFY changed)
    Q_PROPERTY(QString error READ error WRITE setError NOTIFY changed)
    Q_PROPERTY(bool hasPoints READ hasPoints WRITE setHasPoints NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
    Q_PROPERTY(QString semanticValue READ semanticValue NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool refreshEnabled READ refreshEnabled NOTIFY changed)
    Q_PROPERTY(int generation READ generation NOTIFY generationChanged)

public:
    /// The windows offered, in menu order; 0 is off.
    static constexpr int windows[] = {0, 15, 30, 60};

    explicit RecentMovementMenuState(QObject* parent = nullptr);
    ~RecentMovementMenuState() override;

    int minutes() const { return m_minutes; }
    void setMinutes(int minutes);
    bool loading() const { return m_loading; }
    void setLoading(bool loading);
    QString error() const { return m_error; }
    void setError(const QString& error);
    bool hasPoints() const { return m_hasPoints; }
    void setHasPoints(bool hasPoints);
    bool enabled() const { return m_enabled; }
    /// A button that becomes disabled closes the menu it opened.
    void setEnabled(bool enabled);

    void setOnSelected(std::function<void(int minutes)> onSelected) { m_onSelected = std::move(onSelected); }
    void setOnRetry(std::function<void()> onRetry) { m_onRetry = std::move(onRetry); }

    bool active() const { return m_minutes > 0; }
    bool failed() const;
    /// "30m" while a window is on.
    QString badgeText() const;
    QString tooltip() const;
    /// Empty when there is nothing to add to the label.
    QString semanticValue() const;
    QString statusText() const;
    bool refreshEnabled() const { return m_minutes >= 1 && !m_loading; }
    int generation() const { return m_generation; }

    /// Opening the menu: a new generation, which the entries carry. Returns
    /// [{minutes, label, key, ticked}] for the four windows.
    Q_INVOKABLE QVariantList openMenu();
    /// An entry chosen in the menu of `generation`: `minutes` of a window, or −1 for refresh.
    Q_INVOKABLE void choose(int generation, int minutes);
    /// The menu closed without a choice.
    Q_INVOKABLE void menuCancelled() { m_menuOpen = false; }
    /// The view goes away (another asset or client gets a fresh state).
    void dispose();
    bool menuOpen() const { return m_menuOpen; }

signals:
    void changed();
    void generationChanged();
    /// The open menu is stale; the view removes it after the current frame.
    void closeMenuRequested();

private:
    void closeOwnedMenu();

    int m_minutes = 0;
    bool m_loading = false;
    QString m_error;
    bool m_hasPoints = false;
    bool m_enabled = true;
    int m_generation = 0;
    bool m_menuOpen = false;
    bool m_disposed = false;
    std::function<void(int)> m_onSelected;
    std::function<void()> m_onRetry;
};

} // namespace vantorel
