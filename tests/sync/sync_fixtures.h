#pragma once

#include "core/json.h"
#include "live_map/sync/native_preference_entry.h"

#include <QString>

namespace vantorel::testing {

/// A fresh lower-case view or tab set id for item `n`.
QString itemUuid(int n);
/// A saved view item named `name`.
NativePreferenceEntry viewItem(const QString& id, const QString& name);
/// An account favourite of `assetId`, or its deletion.
NativePreferenceEntry favouriteItem(const QString& assetId, bool deleted = false);
/// The "view" value as the platform would hold it.
Json viewValue(const QString& id, const QString& name);

} // namespace vantorel::testing
