// The account preference sync's reply: any reply, to a pull or to three queued operations, is
// taken whole or refused with NativePreferencesFormatError, and what is taken keeps to the
// rules it was checked by.
#include "fuzz/fuzz_target.h"

#include "core/json.h"
#include "live_map/sync/native_preference_entry.h"
#include "live_map/sync/native_preference_rules.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

using namespace vantorel;

namespace {

// Three deletions of views, as a sync that queued them sends them.
QList<OrderedJson> sentPreferenceOperations()
{
    QList<OrderedJson> operations;
    for (const char* n : {"1", "2", "3"})
        operations.append(OrderedJson{{"op_id", std::string("00000000-0000-4000-8000-00000000010") + n},
                                      {"kind", "view"},
                                      {"key", std::string("00000000-0000-4000-8000-00000000000") + n},
                                      {"base_revision", "0"},
                                      {"deleted", true},
                                      {"value", nullptr}});
    return operations;
}

} // namespace

VANTOREL_FUZZ_TARGET(preference_reply)(const std::uint8_t* data, std::size_t size)
{
    static const NativePreferenceRules rules{QUrl(QStringLiteral("https://fleet.example.test")),
                                             standardNativePreferenceKinds()};
    static const QList<OrderedJson> sent = sentPreferenceOperations();
    Json reply;
    try {
        reply = decodeJson(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const JsonDecodeError&) {
        return 0;
    }
    for (const QList<OrderedJson>& operations : {QList<OrderedJson>{}, sent}) {
        std::optional<NativePreferencesReply> parsed;
        try {
            parsed = NativePreferencesReply::parse(OrderedJson(reply), 7, operations, rules);
        } catch (const NativePreferencesFormatError&) {
            continue;
        }
        try {
            for (const NativePreferenceEntry& entry : parsed->entries)
                (void)NativePreferenceEntry::fromJson(entry.toJson(), rules);
        } catch (const NativePreferencesFormatError&) {
            // An entry the reply gave that its own rules refuse once written.
            std::abort();
        }
        const auto sentId = [&](const QString& id) {
            return std::any_of(operations.begin(), operations.end(), [&](const OrderedJson& op) {
                return jsonQString(op.at("op_id").get_ref<const std::string&>()) == id;
            });
        };
        for (const QString& id : parsed->acknowledged + parsed->rejected)
            if (!sentId(id))
                std::abort();
    }
    return 0;
}
