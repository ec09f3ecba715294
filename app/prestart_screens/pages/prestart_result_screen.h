#pragma once

#include "prestart/cache/cache_rows.h"
#include "prestart/prestart_rules.h"

#include <QColor>
#include <QString>
#include <QVariantMap>

namespace vantorel {

/// What the result page of a pre-start saved on this device shows for its outcome: the page's
/// colour, icon and title, the asset line, the explanation (none on a pass) and the upload line.
/// The page itself holds no state.
struct PrestartResultScreen
{
    static constexpr const char* doneLabel = "Done";

    QColor colour;
    /// The icon font's name of the icon.
    QString icon;
    QString title;
    /// The asset's name, "  ·  " and its reference.
    QString assetLine;
    /// Empty for a pass.
    QString explanation;
    QString uploadLine;

    static PrestartResultScreen of(const CachedAsset& asset, PrestartOutcome outcome);
    /// The page's initial properties.
    QVariantMap properties() const;
};

} // namespace vantorel
