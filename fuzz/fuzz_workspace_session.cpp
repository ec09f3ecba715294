// The saved workspace file (the "workspaces" document of an account): any content is read or
// refused as the store refuses it (AccountDocumentError for the envelope, WorkspaceFormatException
// for the workspace, JsonDecodeError), and a workspace read, written as the store writes it, reads
// back the same, with the app's native areas.
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_target.h"

#include "core/account_document.h"
#include "core/json.h"
#include "core/serial_chain.h"
#include "desktop/native_areas.h"
#include "desktop/workspace_format_exception.h"
#include "desktop/workspace_session_store.h"

#include <QTemporaryDir>

#include <cstdlib>

using namespace vantorel;

VANTOREL_FUZZ_TARGET(workspace_session)(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir base;
    static SerialChain chain;
    static const AccountDocumentStore store(AccountDocumentKind::workspaces(), chain, [] { return base.path(); });
    static const QUrl origin(QStringLiteral("https://fleet.example.test"));
    static const DocumentAccount account(QStringLiteral("https://fleet.example.test"), 42);
    const NativeAreas& areas = standardNativeAreas();
    const QString path = store.filePath(account);
    fuzz::writeInputFile(path, data, size);
    WorkspaceSessionSnapshot snapshot;
    try {
        const std::optional<OrderedJson> payload = store.readNow(account);
        if (!payload)
            std::abort();
        snapshot = WorkspaceSessionSnapshot::fromJson(Json(*payload), origin, areas);
    } catch (const AccountDocumentError&) {
        return 0;
    } catch (const WorkspaceFormatException&) {
        return 0;
    } catch (const JsonDecodeError&) {
        return 0;
    }
    const Json written = snapshot.toJson(areas);
    if (WorkspaceSessionSnapshot::fromJson(written, origin, areas).toJson(areas) != written)
        std::abort();
    return 0;
}
