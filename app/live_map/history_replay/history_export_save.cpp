#include "live_map/history_replay/history_export_save.h"

#include "engine/channel_exceptions.h"
#include "engine/method_channel.h"
#include "live_map/client/live_map_exception.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace vantorel {

namespace history_export_save {

QString freePath(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    QString candidate = dir.filePath(name);
    if (!QFileInfo::exists(candidate))
        return candidate;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        candidate = dir.filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(extension));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

} // namespace history_export_save

QCoro::Task<std::optional<QString>> saveHistoryExport(engine::BinaryMessenger* messenger, QString name,
                                                      QByteArray bytes, QString documentsFolder)
{
    const QString channelName = QStringLiteral("vantorel/map_files");
    const engine::MethodChannel channel =
        messenger ? engine::MethodChannel(channelName, messenger) : engine::MethodChannel(channelName);
    const engine::EncodableValue arguments(engine::EncodableMap{{"name", name}, {"bytes", bytes}});
    bool hostSaves = true;
    engine::EncodableValue reply;
    try {
        auto call = channel.invokeMethod(QStringLiteral("save"), arguments);
        reply = co_await call;
    } catch (const engine::MissingPluginException&) {
        hostSaves = false;
    }
    if (hostSaves) {
        if (reply.isString() && !reply.asString().isEmpty())
            co_return QStringLiteral("Saved ") + reply.asString();
        co_return std::nullopt;
    }

    QDir().mkpath(documentsFolder);
    const QString path = history_export_save::freePath(documentsFolder, name);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw LiveMapException(QStringLiteral("The export could not be saved to your documents folder."));
    co_return QStringLiteral("Saved ") + path;
}

} // namespace vantorel
