/*
 * Registers the overview state and the two history screens with QML under their own names, through
 * small foreign structs, so their classes need no QML macros.
 */
#pragma once

#include "prestart_screens/overview/asset_prestart_history_screen.h"
#include "prestart_screens/overview/asset_prestart_overview.h"

#include <QObject>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

// The asset overview's states as its views name them; C++ makes them.

struct AssetPrestartOverviewStateForeign
{
    // Q_GADGET lets moc see the registration macros. Views can use the type's properties and
    // methods, but creating one in QML fails with the message given.
    Q_GADGET
    QML_FOREIGN(vantorel::AssetPrestartOverviewState)
    QML_NAMED_ELEMENT(AssetPrestartOverviewState)
    QML_UNCREATABLE("Made by the host of the asset's pre-start page.")
};

struct AssetPrestartHistoryScreenForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::AssetPrestartHistoryScreen)
    QML_NAMED_ELEMENT(AssetPrestartHistoryScreen)
    QML_UNCREATABLE("Made by the asset overview.")
};

struct AssetPrestartHistoryDetailScreenForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::AssetPrestartHistoryDetailScreen)
    QML_NAMED_ELEMENT(AssetPrestartHistoryDetailScreen)
    QML_UNCREATABLE("Made by the asset overview and its history list.")
};

} // namespace vantorel
