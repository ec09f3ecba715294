/*
 * Translates Qt's reachability and transport medium into a list of kind names. Both system signals
 * lead to refresh(), which reads the two values anew and hands the result to publish(), the one
 * place that changes the list after construction.
 */
#include "platform/connectivity.h"

#include "core/debug_log.h"

namespace vantorel {

namespace {

const QString none = QStringLiteral("none");
const QString other = QStringLiteral("other");

} // namespace

// Starting from "other" makes isConnected() true until a report says otherwise.
Connectivity::Connectivity(QObject* parent)
    : QObject(parent)
    , m_kinds{other}
{ }

bool Connectivity::isConnected() const
{
    return !(m_kinds.size() == 1 && m_kinds.first() == none);
}

QStringList Connectivity::kindsFor(QNetworkInformation::Reachability reachability,
                                   QNetworkInformation::TransportMedium medium)
{
    using Reachability = QNetworkInformation::Reachability;
    using Medium = QNetworkInformation::TransportMedium;
    // Checked first, so the medium cannot matter: disconnected with WiFi still gives "none", while
    // unknown reachability with WiFi gives "wifi".
    if (reachability == Reachability::Disconnected)
        return {none};
    switch (medium) {
    case Medium::Ethernet:
        return {QStringLiteral("ethernet")};
    case Medium::WiFi:
        return {QStringLiteral("wifi")};
    case Medium::Cellular:
        return {QStringLiteral("mobile")};
    case Medium::Bluetooth:
        return {QStringLiteral("bluetooth")};
    case Medium::Unknown:
        break;
    }
    return {other};
}

void Connectivity::publish(const QStringList& kinds)
{
    // An empty list is ignored and the previous kinds stay. Equal lists are dropped too, as when
    // reachability changes but the medium does not.
    if (kinds.isEmpty() || kinds == m_kinds)
        return;
    m_kinds = kinds;
    emit changed(m_kinds);
}

SystemConnectivity::SystemConnectivity(QObject* parent)
    : Connectivity(parent)
{
    // instance() is null until a backend has been loaded.
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend()) {
        vnLog(u"[VN-SYNC]", u"no network information backend; connectivity changes are not reported");
        return;
    }
    m_information = QNetworkInformation::instance();
    connect(m_information, &QNetworkInformation::reachabilityChanged, this, &SystemConnectivity::refresh);
    connect(m_information, &QNetworkInformation::transportMediumChanged, this, &SystemConnectivity::refresh);
    // The signals report only later changes, so the present state is read here.
    refresh();
}

void SystemConnectivity::refresh()
{
    publish(kindsFor(m_information->reachability(), m_information->transportMedium()));
}

} // namespace vantorel
