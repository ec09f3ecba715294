#pragma once

class QNetworkAccessManager;
class QObject;

namespace vantorel::app_network {

/// Makes the app's one network manager as a child of `owner` (the entry's QML engine, which
/// outlives every view and client) and returns it. Everything that talks to the network is
/// handed this manager; objects made from QML find it under their engine.
QNetworkAccessManager& install(QObject& owner);

/// The manager install() made under `owner`, or none.
QNetworkAccessManager* find(const QObject* owner);

} // namespace vantorel::app_network
