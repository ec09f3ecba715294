#pragma once

#include <chrono>

namespace vantorel {

/// What a handset API reply means for its caller.
enum class UploadOutcome {
    /// The platform took the request or confirmed that nothing changed.
    accepted,
    /// Nothing is known to be wrong with the item: send it again later.
    retry,
    /// The platform refused this item for good: stop sending it.
    deadLetter,
    /// The handset credential is missing or no longer accepted: the device must enrol again.
    reEnrol,
    /// The platform retired this handset.
    deviceRevoked,
    /// The asset asked about is not available to this handset.
    assetNotAvailable
};

/// The kind of handset endpoint, which decides how a status reads.
enum class ApiEndpointGroup {
    /// The eligibility checks and the device pre-start history.
    eligibility,
    /// Submissions, photos and sign-outs.
    upload,
    /// Enrolment, the sync and PIN failures.
    device
};

/// The outcome of a reply with `status` from an endpoint of `group`.
UploadOutcome classifyResponse(ApiEndpointGroup group, int status);

/// The wait before the next attempt after `attempts` failures (this one included): 15 s doubled
/// for each failure before it, at most 4 hours.
std::chrono::seconds retryDelay(int attempts);

} // namespace vantorel
