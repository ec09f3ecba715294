// Launch links and single-instance hand-overs: any text is read or refused without a crash,
// and the links read survive being handed over once more unchanged.
#include "fuzz/fuzz_target.h"

#include "platform/hand_over_message.h"

#include <cstdint>
#include <cstdlib>

using namespace vantorel;

namespace {

void expectHandedOverUnchanged(const QList<QUrl>& links)
{
    const std::optional<QList<QUrl>> again = hand_over::read(hand_over::message(links));
    if (!again || *again != links)
        std::abort();
}

} // namespace

VANTOREL_FUZZ_TARGET(deep_link)(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // As a launch argument.
    const QUrl link = hand_over::linkFrom(QString::fromUtf8(bytes));
    if (!link.isEmpty()) {
        if (!link.isValid() || link.isRelative())
            std::abort();
        expectHandedOverUnchanged({link});
    }

    // As what a later start wrote to the running instance.
    if (const std::optional<QList<QUrl>> links = hand_over::read(bytes)) {
        if (links->size() > hand_over::maxLinks)
            std::abort();
        for (const QUrl& each : *links)
            if (each.isEmpty())
                std::abort();
        expectHandedOverUnchanged(*links);
    }
    return 0;
}
