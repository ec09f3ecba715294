#include "prestart/queue/upload_outcome.h"

namespace vantorel {

UploadOutcome classifyResponse(ApiEndpointGroup group, int status)
{
    if (status == 200 || status == 201 || status == 304)
        return UploadOutcome::accepted;
    if (status == 401)
        return UploadOutcome::reEnrol;
    if (status == 403)
        return group == ApiEndpointGroup::upload ? UploadOutcome::deadLetter : UploadOutcome::deviceRevoked;
    if (status == 404)
        return group == ApiEndpointGroup::eligibility ? UploadOutcome::assetNotAvailable : UploadOutcome::deadLetter;
    if (status == 429)
        return UploadOutcome::retry;
    if (status >= 400 && status <= 499)
        return UploadOutcome::deadLetter;
    // Server faults, and what no endpoint answers (1xx, other 2xx, redirects): nothing is known
    // to be wrong with the item.
    return UploadOutcome::retry;
}

std::chrono::seconds retryDelay(int attempts)
{
    constexpr std::chrono::seconds longest{14'400};
    if (attempts <= 1)
        return std::chrono::seconds{15};
    // From 11 failures on, 15 s doubled passes the longest wait; no power is computed there.
    if (attempts >= 11)
        return longest;
    return std::chrono::seconds{15LL << (attempts - 1)};
}

} // namespace vantorel
