#pragma once

#include <QNetworkInformation>
#include <QObject>
#include <QStringList>

namespace vantorel {

/// The device's network connections as a list of kinds ("wifi", "ethernet", "mobile",
/// "bluetooth", "other"; only "none" when disconnected), with a change signal that never
/// repeats the list it gave last.
class Connectivity : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList kinds READ kinds NOTIFY changed)

public:
    explicit Connectivity(QObject* parent = nullptr);

    QStringList kinds() const { return m_kinds; }
    /// Whether any connection is up (the list is not just "none").
    bool isConnected() const;

    /// The kinds for what the system reports.
    static QStringList kindsFor(QNetworkInformation::Reachability reachability,
                                QNetworkInformation::TransportMedium medium);

signals:
    void changed(const QStringList& kinds);

protected:
    /// Takes a new list; emits changed() only when it differs from the current one.
    void publish(const QStringList& kinds);

private:
    QStringList m_kinds;
};

/// Connectivity from QNetworkInformation (the system's network manager). Without a backend it
/// reports "other" and never changes.
class SystemConnectivity : public Connectivity
{
    Q_OBJECT

public:
    explicit SystemConnectivity(QObject* parent = nullptr);

    /// Whether a QNetworkInformation backend reports changes.
    bool hasBackend() const { return m_information != nullptr; }

private:
    void refresh();

    QNetworkInformation* m_information = nullptr;
};

} // namespace vantorel
