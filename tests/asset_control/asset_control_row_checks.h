#pragma once

#include "asset_control/asset_control_models.h"

#include <QString>

namespace vantorel::testing {

/// The first field in which two readings of one asset row differ, or the empty text: a row
/// read from a reply's text must be the row read from its decoded tree.
inline QString assetRowDifference(const AssetControlAsset& row, const AssetControlAsset& expected)
{
    const auto differs = [](bool same, const char* field) { return same ? QString() : QString::fromLatin1(field); };
    const QString first[] = {
        differs(row.id == expected.id, "id"),
        differs(row.reference == expected.reference && row.name == expected.name, "texts"),
        differs(row.clientId == expected.clientId && row.customerId == expected.customerId
                    && row.siteId == expected.siteId && row.siteName == expected.siteName,
                "place"),
        differs(row.status == expected.status && row.serverStatusLabel == expected.serverStatusLabel, "status"),
        differs(row.revision == expected.revision, "revision"),
        differs(row.categories == expected.categories, "categories"),
        differs(row.engineHours == expected.engineHours && row.odometerKm == expected.odometerKm, "readings"),
        differs(row.capabilities.editableFields == expected.capabilities.editableFields, "capabilities"),
        differs(row.record.has_value() == expected.record.has_value()
                    && (!row.record || row.record->data() == expected.record->data()),
                "record"),
        differs(row.specifications() == expected.specifications(), "specifications"),
    };
    for (const QString& field : first)
        if (!field.isEmpty())
            return field;
    return {};
}

} // namespace vantorel::testing
