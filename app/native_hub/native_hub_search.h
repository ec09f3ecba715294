#pragma once

#include "core/json.h"
#include "native_hub/native_hub_models.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantorel {

/// One hit of the account search: a client, customer, site or asset the user may see.
struct NativeSearchResult
{
    QString type;
    QString id;
    std::optional<QString> clientId;
    std::optional<QString> customerId;
    std::optional<QString> siteId;
    QString title;
    QString subtitle;
    QString clientName;
    std::optional<QString> registration;
    std::optional<QString> trackerId;
    std::optional<QString> reference;
    std::optional<QString> serialNumber;
    std::optional<QString> imei;
    std::optional<QString> iccid;
    std::optional<QString> customerName;
    std::optional<QString> siteName;
    std::optional<qint64> assetCount;
    QStringList categories;
    QList<NativeHubAction> actions;

    /// Throws LiveMapFormatError when any member breaks its rules; customer and site ids are
    /// checked and kept for the fleet's placement.
    static NativeSearchResult fromJson(const Json& json);
};

/// The reply of one account search.
struct NativeSearchPage
{
    QString websiteUserId;
    QList<NativeSearchResult> results;

    /// Throws LiveMapFormatError for a reply of another form.
    static NativeSearchPage fromJson(const Json& json);
};

} // namespace vantorel
