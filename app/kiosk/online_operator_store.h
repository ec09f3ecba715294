#pragma once

#include "prestart/api/kiosk_sync_stores.h"

#include <QList>
#include <QtGlobal>

#include <stdexcept>

namespace vantorel {

class SecureStore;

/// A stored online operator whose values have the wrong types: the list was written by
/// something other than this store, so it is not guessed at.
class OnlineOperatorListError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The operators who may sign in online on this screen: names and PIN lengths, no hashes.
class OnlineOperatorStore final : public SyncOnlineOperatorStore
{
public:
    static constexpr const char* key = "vantorel.kiosk.online_operators";
    /// The PIN hash of every entry read back: only the platform can check these PINs.
    static constexpr const char* platformHash = "checked-by-platform";

    /// The store of the running app, over the app's secure store.
    static OnlineOperatorStore& current();

    /// `store` is not owned and must outlive this one.
    explicit OnlineOperatorStore(SecureStore& store);

    QCoro::Task<> replace(QList<SnapshotOperator> operators) override;
    /// The operators who may sign in online on `assetId`, by name (lower case), then id. A list
    /// that is missing or unreadable as a whole reads as empty; an operator with a name or PIN
    /// length of the wrong type throws OnlineOperatorListError.
    QCoro::Task<QList<PinEntry>> forAsset(qint64 assetId);
    /// Deletes the list; store failures reach the caller.
    QCoro::Task<> clear();

private:
    SecureStore& m_store;
};

} // namespace vantorel
