#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace vantorel {

/// The two immobiliser commands; name() is the text sent as "action".
enum class LiveMapImmobilisationAction {
    immobilise,
    mobilise
};

QString immobilisationActionName(LiveMapImmobilisationAction action);

/// The immobilisation state of one asset as the platform's page shows it: the asset status,
/// the last command, the commands the user may send, the notice about the last command and
/// the command log.
struct LiveMapImmobilisation
{
    QString assetId;
    QString assetStatus;
    QString lastCommand;
    bool canImmobilise = false;
    bool canMobilise = false;
    std::optional<QString> notice;
    bool commandFailed = false;
    QStringList logHeaders;
    QList<QStringList> logRows;

    /// The page read for `assetId` (throws LiveMapException when it does not have exactly
    /// two status values).
    static LiveMapImmobilisation fromPage(const QString& assetId, const QString& html, const QUrl& origin);
};

} // namespace vantorel
