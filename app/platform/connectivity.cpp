#include "platform/connectivity.h"

#include "core/debug_log.h"

namespace vantorel {

namespace {

const QString none = QStringLiteral("none");
const QString other = QStringLiteral("other");

} // namespace

Connectivity::Connectivity(QObject* parent)
    : QObject(parent)
    , kinds_{other}
{
}

bool Connectivity::isConnected() const
{
    return !(kinds_.size() == 1 && kinds_.first() == none);
}

QStringList Connectivity::kindsFor(QNetworkInformation::Reachability reachability,
                                   QNetworkInformation::TransportMedium medium)
{
    using Reachability = QNetworkInformation::Reachability;
    using Medium = QNetworkInformation::TransportMedium;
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
    if (kinds.isEmpty() || kinds == kinds_)
        return;
    kinds_ = kinds;
    emit changed(kinds_);
}

SystemConnectivity::SystemConnectivity(QObject* parent)
    : Connectivity(parent)
{
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend()) {
        vnLog(u"[VN-SYNC]", u"no network information backend; connectivity changes are not reported");
        return;
    }
    information_ = QNetworkInformation::instance();
    connect(information_, &QNetworkInformation::reachabilityChanged, this, &SystemConnectivity::refresh);
    connect(information_, &QNetworkInformation::transportMediumChanged, this, &SystemConnectivity::refresh);
    refresh();
}

void SystemConnectivity::refresh()
{
    publish(kindsFor(information_->reachability(), information_->transportMedium()));
}

} // namespace vantorel
