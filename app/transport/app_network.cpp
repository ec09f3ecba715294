/*
 * Keeps one network manager as a named direct child of an owner object, so a repeated install
 * returns the existing manager and find returns null until one is installed.
 */
#include "transport/app_network.h"

#include <QNetworkAccessManager>

namespace vantorel::app_network {

namespace {
const QString objectName = QStringLiteral("vantorel.appNetwork");
} // namespace

QNetworkAccessManager& install(QObject& owner)
{
    if (QNetworkAccessManager* existing = find(&owner))
        return *existing;
    auto* network = new QNetworkAccessManager(&owner);
    // find searches by this name; without it a second install would add another manager.
    network->setObjectName(objectName);
    // Every platform request decides about redirects itself.
    network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return *network;
}

QNetworkAccessManager* find(const QObject* owner)
{
    if (!owner)
        return nullptr;
    return owner->findChild<QNetworkAccessManager*>(objectName, Qt::FindDirectChildrenOnly);
}

} // namespace vantorel::app_network
