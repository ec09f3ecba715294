#pragma once

// What the asset page's screen tests share: an asset-control tab over the simulator, placed in a
// harness's window and followed by its size, once its first page of assets is in.

#include "../asset_control/asset_control_client_rig.h"

#include "support/qml/qml_harness.h"
#include "support/wait_until.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/ui/asset_control_tab_item.h"
#include "core/clock.h"

#include <QQuickItem>

#include <memory>

namespace vantorel::testing {

inline std::unique_ptr<AssetControlTabItem> listedAssetControlTab(QmlHarness& harness, AssetControlClientRig& rig)
{
    if (!harness.loadInline("import QtQuick\nItem { objectName: \"tab-host\" }"))
        return nullptr;
    AssetControlWorkspaceInputs in;
    in.repositoryFactory = [&rig] { return readyClient(rig.client()); };
    in.openMapAsset = [](const AssetControlAsset&) {};
    in.clock = &Clock::system();
    std::unique_ptr<AssetControlTabItem> tab(AssetControlTabItem::create(std::move(in), harness.engine()));
    if (!tab)
        return nullptr;
    auto* host = qobject_cast<QQuickItem*>(harness.root());
    tab->setParentItem(host);
    tab->setSize(QSizeF(host->width(), host->height()));
    QObject::connect(host, &QQuickItem::widthChanged, tab.get(), [t = tab.get(), host] { t->setWidth(host->width()); });
    QObject::connect(host, &QQuickItem::heightChanged, tab.get(),
                     [t = tab.get(), host] { t->setHeight(host->height()); });
    if (!waitUntil([&] { return tab->workspace()->itemCount() > 0 && !tab->workspace()->listLoading(); }, waitMs))
        return nullptr;
    return tab;
}

} // namespace vantorel::testing
