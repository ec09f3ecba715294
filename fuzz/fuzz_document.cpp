// The per-account document reader: any file content is read or refused with
// AccountDocumentError, and a payload it reads is written and read back unchanged.
#include "core/account_document.h"
#include "core/serial_chain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace vantorel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir base;
    static SerialChain chain;
    static const AccountDocumentStore store(AccountDocumentKind::mapViews(), chain, [] { return base.path(); });
    static const DocumentAccount account(QStringLiteral("https://platform.example"), 7);
    const QString path = store.filePath(account);
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    std::optional<OrderedJson> payload;
    try {
        payload = store.readNow(account);
    } catch (const AccountDocumentError&) {
        return 0;
    }
    if (!payload)
        std::abort();
    store.replaceNow(account, *payload);
    if (store.readNow(account) != payload)
        std::abort();
    return 0;
}
