// The per-account document reader: any file content is read or refused with
// AccountDocumentError, and a payload it reads is written and read back unchanged.
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_target.h"

#include "core/account_document.h"
#include "core/serial_chain.h"

#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace vantorel;

VANTOREL_FUZZ_TARGET(document)(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir base;
    static SerialChain chain;
    static const AccountDocumentStore store(AccountDocumentKind::mapViews(), chain, [] { return base.path(); });
    static const DocumentAccount account(QStringLiteral("https://platform.example"), 7);
    const QString path = store.filePath(account);
    fuzz::writeInputFile(path, data, size);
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
