// The account preference sync's state file ("native_map_sync"): any content is read or refused
// with NativePreferencesFormatError or AccountDocumentError, and a document read gives, written
// as JSON and read again, the same document.
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_target.h"

#include "core/account_document.h"
#include "core/json.h"
#include "live_map/sync/native_preference_rules.h"
#include "live_map/sync/native_preferences_state.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <optional>

using namespace vantorel;

VANTOREL_FUZZ_TARGET(preference_state)(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir base;
    static const NativePreferenceRules rules{QUrl(QStringLiteral("https://fleet.example.test")),
                                             standardNativePreferenceKinds()};
    static const NativePreferencesStateFile state(DocumentAccount(QStringLiteral("https://fleet.example.test"), 7),
                                                  rules, base.path());
    const QString path = state.path();
    fuzz::writeInputFile(path, data, size);
    std::optional<NativePreferencesDocument> document;
    try {
        // take(), not read(): a step's document is never kept, so every input is read from the file.
        document = state.take();
    } catch (const NativePreferencesFormatError&) {
        return 0;
    } catch (const AccountDocumentError&) {
        return 0;
    }
    const OrderedJson written = document->toJson();
    try {
        if (NativePreferencesDocument::fromJson(written, rules).toJson() != written)
            std::abort();
    } catch (const NativePreferencesFormatError&) {
        std::abort();
    }
    return 0;
}
