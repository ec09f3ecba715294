#include "hub_model_tests.h"

#include "live_map/client/live_map_exception.h"

namespace vantorel::hub_tests {

QString refusalOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const LiveMapFormatError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QStringLiteral("another error: ") + QString::fromUtf8(error.what());
    }
    return {};
}

Json changed(Json base, const std::vector<Change>& changes)
{
    for (const Change& change : changes) {
        const Json::json_pointer pointer(change.pointer);
        if (change.erase)
            base[pointer.parent_pointer()].erase(pointer.back());
        else
            base[pointer] = change.value;
    }
    return base;
}

Json changed(const char* base, const std::vector<Change>& changes)
{
    return changed(decodeJson(QByteArray(base)), changes);
}

} // namespace vantorel::hub_tests
