#include "live_map/history_replay/history_export_save.h"

#include "core/pool_task.h"
#include "engine/channel_exceptions.h"
#include "engine/method_channel.h"
#include "engine/standard_method_codec.h"
#include "live_map/client/live_map_exception.h"
#include "core/release_off_thread.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <exception>

#include <QCoro/QCoroFuture>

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

namespace {

constexpr qsizetype encodeOnPoolFrom = 1 << 20;

QByteArray saveCall(const QString& name, const QByteArray& bytes)
{
    return engine::StandardMethodCodec::encodeMethodCall(
        {QStringLiteral("save"), engine::EncodableMap{{"name", name}, {"bytes", bytes}}});
}

} // namespace

QCoro::Task<std::optional<QString>> saveHistoryExport(engine::BinaryMessenger* messenger, QString name,
                                                      QByteArray bytes, QString documentsFolder)
{
    if (bytes.size() > maxHistoryExportBytes) {
        releaseOffThread(std::move(bytes));
        throw LiveMapException(QStringLiteral("This export is larger than 50 MB, more than can be saved as one file. "
                                              "Choose a shorter date range and export again."));
    }
    const QString channelName = QStringLiteral("vantorel/map_files");
    const engine::MethodChannel channel =
        messenger ? engine::MethodChannel(channelName, messenger) : engine::MethodChannel(channelName);
    // Encoded on the pool: copying tens of megabytes into the message would stall the UI thread.
    // For the same reason this thread's references to the file go to the pool once the host
    // has answered, after every other one here is gone, so the last release never lands here.
    // A small file is encoded here: the round trip through the pool costs more than the copy, and
    // saves asked for one after another keep their order.
    QByteArray message;
    if (bytes.size() < encodeOnPoolFrom) {
        message = saveCall(name, bytes);
    } else {
        auto encoding = onPool<QByteArray>([name, bytes] { return saveCall(name, bytes); });
        message = co_await encoding;
    }
    bool hostSaves = true;
    std::exception_ptr failure;
    engine::EncodableValue reply;
    try {
        auto call = channel.invokeEncodedMethod(QStringLiteral("save"), message);
        reply = co_await call;
    } catch (const engine::MissingPluginException&) {
        hostSaves = false;
    } catch (...) {
        failure = std::current_exception();
    }
    releaseOffThread(std::move(message));
    if (failure || hostSaves)
        releaseOffThread(std::move(bytes));
    if (failure)
        std::rethrow_exception(failure);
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
