#pragma once

#include <memory>

namespace vantorel {

/// What NativeHubRouteGuard::acquire() hands out; two tokens are the same only by identity.
class NativeHubRouteToken
{
public:
    NativeHubRouteToken() = default;
    NativeHubRouteToken(const NativeHubRouteToken&) = delete;
    NativeHubRouteToken& operator=(const NativeHubRouteToken&) = delete;
};

using NativeHubRouteTokenPtr = std::shared_ptr<const NativeHubRouteToken>;

/// Lets one hub route be opening at a time. Only the token that acquire() returned frees it,
/// so a late release by an older attempt cannot free the guard of a newer one.
class NativeHubRouteGuard
{
public:
    /// A fresh token, held; throws std::logic_error "A native hub route is already opening."
    /// while another is held.
    NativeHubRouteTokenPtr acquire();
    /// Forgets `token` when it is the one held and returns true; false and no change otherwise.
    bool release(const NativeHubRouteTokenPtr& token);
    bool isHeld() const { return m_holder != nullptr; }

private:
    NativeHubRouteTokenPtr m_holder;
};

} // namespace vantorel
