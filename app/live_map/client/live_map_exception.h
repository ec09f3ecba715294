/*
 * Defines the three failures of the live map client and the sentences it shows. LiveMapException
 * carries structured details beside its sentence, so a handler can test the status and flags
 * instead of the wording; the other two carry text, and LiveMapArgumentError a name as well.
 * LiveMapArgumentError is a std::invalid_argument, hence a logic_error: a handler for
 * std::runtime_error catches the other two but not this one. The sentences are compile-time views
 * of string literals, apart from the one that has to hold a status number.
 */
#pragma once

#include <QString>
#include <QStringView>

#include <exception>
#include <optional>
#include <stdexcept>

namespace vantorel {

/// The status, flags and extras of a LiveMapException beside its sentence.
struct LiveMapExceptionDetails
{
    // Empty when the failure has no HTTP status to report. The constructor that takes an int sets
    // this field by a designated initialiser, so the struct must stay an aggregate.
    std::optional<int> statusCode;
    // withSignIn() sets this on a copy and leaves the status and the other details as they were.
    bool needsSignIn = false;
    // The flags are independent of each other and start false, so a failure made from a sentence
    // alone is neither a sign-in, a connection nor a cancel case.
    bool connectionFailure = false;
    // The one detail isCancelledLiveMapFailure() looks at.
    bool cancelled = false;
    // Empty means that no wait was given, which is not the same as a wait of 0 seconds.
    std::optional<int> retryAfterSeconds;
    // Kept apart from the sentence for the user: message() neither includes it nor falls back to
    // it.
    std::optional<QString> serverMessage;
};

/// The one failure the platform client raises for trouble with the platform or the network:
/// a sentence for the user, the HTTP status that caused it, three flags (sign-in needed,
/// connection failure, cancelled), the bounded Retry-After of a 429 and the platform's own
/// error sentence. Screens show message() as it is.
class LiveMapException : public std::runtime_error
{
public:
    using Details = LiveMapExceptionDetails;

    // `details = {}` works as a default argument because the struct is defined outside the class.
    // The default member initialisers of a nested struct could not be used until the enclosing
    // class is complete.
    explicit LiveMapException(QString message, Details details = {});
    // LiveMapException(text, 503) equals passing Details with statusCode 503 and the rest at its
    // defaults: no flag is derived from the number, not even for a 401.
    LiveMapException(QString message, int statusCode);

    // Returned by value, so the text can be kept after the exception is gone.
    QString message() const { return m_message; }
    std::optional<int> statusCode() const { return m_details.statusCode; }
    bool needsSignIn() const { return m_details.needsSignIn; }
    bool connectionFailure() const { return m_details.connectionFailure; }
    bool cancelled() const { return m_details.cancelled; }
    std::optional<int> retryAfterSeconds() const { return m_details.retryAfterSeconds; }
    std::optional<QString> serverMessage() const { return m_details.serverMessage; }
    // A reference into the exception: copy it if it is needed after the handler ends.
    const Details& details() const { return m_details; }

    /// The same failure with the sign-in flag set (a 401 that a scope treats as signed out).
    LiveMapException withSignIn() const;

private:
    // Held as a QString beside the UTF-8 copy in the base class, so message() needs no conversion
    // back.
    QString m_message;
    Details m_details;
};

/// Whether `error` is a LiveMapException of a request that was aborted through its trigger.
bool isCancelledLiveMapFailure(const std::exception_ptr& error);

/// A caller's mistake (a malformed id, a path off the platform): a programming error, never
/// shown to users. name() is the argument at fault ("assetId", "origin").
class LiveMapArgumentError : public std::invalid_argument
{
public:
    // Only `message` reaches what(); the argument at fault has to be read through name(), so a log
    // of what() alone does not tell it.
    LiveMapArgumentError(QString name, const QString& message);
    QString name() const { return m_name; }
    // The constructor stored the sentence with QString::toStdString(), which writes UTF-8, so
    // fromUtf8() restores it, accents and ellipses included.
    QString message() const { return QString::fromUtf8(what()); }

private:
    QString m_name;
};

/// Data from the platform (a page, a reply, a stream frame) that does not have the form its
/// reader expects. Readers turn it into their user sentence, or the controller into its own.
class LiveMapFormatError : public std::runtime_error
{
public:
    // Takes a sentence and nothing else: there is no status, flag or retry time for a handler to
    // test.
    explicit LiveMapFormatError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

/// Every sentence the platform client shows, in one place.
namespace live_map_text {

// Session and requests.
inline constexpr QStringView signInToOpenLiveMap = u"Sign in again to open Live Map.";
// A QStringView owns no text, but these point at literals that live as long as the program. Call
// toString() where a QString is needed, as the exception constructors need one.
inline constexpr QStringView invalidMapSession = u"Invalid map session.";
inline constexpr QStringView accountChanged = u"Your account changed. Reopen this history tab.";
// Wording only: a failure counts as cancelled by its `cancelled` flag, never by a comparison with
// this sentence.
inline constexpr QStringView requestCancelled = u"Map request cancelled.";
inline constexpr QStringView sessionExpired = u"Your session has expired. Sign in again.";
inline constexpr QStringView allClientsNeedsUpdate = u"All assets across clients needs the latest platform update.";
inline constexpr QStringView requestNotPermitted = u"This map request was not permitted. Refresh and try again.";
inline constexpr QStringView requestTimedOut = u"Map request timed out. Try again.";
inline constexpr QStringView noConnection = u"No connection. Live Map needs internet.";
inline constexpr QStringView couldNotConnect = u"Could not connect. Live Map needs internet.";
inline constexpr QStringView unexpectedMapData = u"The platform returned unexpected map data.";
// A function because the status is part of the sentence: 503 gives "Could not load map data (HTTP
// 503)."
QString couldNotLoadStatus(int status);

// Programming errors.
inline constexpr QStringView apiClosed = u"Live map API is closed.";
inline constexpr QStringView invalidOrigin = u"Invalid platform origin";
inline constexpr QStringView mustRemainOnOrigin = u"Must remain on platform origin";
inline constexpr QStringView invalidCsrfToken = u"Invalid native CSRF token.";
inline constexpr QStringView invalidAssetId = u"Invalid asset id";
inline constexpr QStringView invalidClientId = u"Invalid client id";
inline constexpr QStringView invalidMapClient = u"Invalid map client";

// Native tab session.
inline constexpr QStringView signInToOpenHistory = u"Sign in again to open location history.";
inline constexpr QStringView invalidHistorySession = u"Invalid history session.";

// Bootstrap and client scope.
inline constexpr QStringView noAuthenticatedRequests = u"Map could not prepare its authenticated requests.";
inline constexpr QStringView noMapConfiguration = u"The platform did not provide its map configuration.";
inline constexpr QStringView cannotVerifyAccount = u"Live Map could not verify your account. Refresh and try again.";
inline constexpr QStringView cannotVerifySelectedClient =
    u"Live Map could not verify the selected client. Refresh and try again.";
inline constexpr QStringView cannotLoadClientChoices =
    u"Live Map could not load your client choices. Refresh and try again.";
inline constexpr QStringView sessionChangedReopen = u"Your session changed. Reopen Live Map.";
inline constexpr QStringView clientNotAvailable = u"This client is not available for Live Map.";
inline constexpr QStringView selectionNotConfirmed = u"The platform did not confirm your client selection.";
// Says the same as the sentence before it and adds the next step, for a place where the user has
// to pick a client anew.
inline constexpr QStringView selectionNotConfirmedChooseAgain =
    u"The platform did not confirm your client selection. Choose a client again.";

// Live sockets.
inline constexpr QStringView liveTimedOut = u"Live connection timed out. Reconnecting\u2026";
inline constexpr QStringView liveLost = u"Live connection lost. Reconnecting\u2026";
inline constexpr QStringView liveUnavailable = u"Live connection unavailable. Reconnecting\u2026";
inline constexpr QStringView unexpectedLiveMessage = u"Unexpected live map message.";

// Fleet, favourites and account.
inline constexpr QStringView invalidFleetData = u"The platform returned invalid fleet data.";
inline constexpr QStringView assetNoLongerAvailable = u"This asset is no longer available to your account.";
inline constexpr QStringView assetContextChanged = u"The asset context changed. Search for it again.";
inline constexpr QStringView invalidAssetMapReference = u"Invalid asset map reference.";
inline constexpr QStringView invalidAssetMapData =
    u"The platform returned invalid asset map data. Search for it again.";
inline constexpr QStringView assetMapNeedsUpdate = u"This asset map needs the latest platform update.";
inline constexpr QStringView favouritesNeedUpdate =
    u"All-client favourites need the latest platform update. Your saved favourites are still available in each client.";
inline constexpr QStringView invalidFavouriteData = u"The platform returned invalid favourite asset data.";
inline constexpr QStringView invalidFavouriteReference = u"Invalid favourite asset reference.";
inline constexpr QStringView cannotVerifyPreferences = u"Could not verify your personal map preferences.";
inline constexpr QStringView tooManyFavourites = u"Too many favourite assets";

// History, analysis, statistics and export.
inline constexpr QStringView unexpectedHistoryData = u"The platform returned unexpected asset history data.";
inline constexpr QStringView statisticNotAvailable = u"This fleet statistic is not available.";
inline constexpr QStringView couldNotLoadStatistic = u"Could not load this fleet statistic.";
inline constexpr QStringView filterNotAvailable = u"This fleet filter is not available.";
// The limits are written into the text, so a change of the accepted range has to change this
// sentence too.
inline constexpr QStringView invalidSpeedLimit = u"Choose a whole number from 1 to 300 km/h";
inline constexpr QStringView invalidMapAssetIds = u"Invalid map asset ids";

// Immobilisation.
inline constexpr QStringView unexpectedImmobilisationData = u"The platform returned unexpected immobilisation data.";
inline constexpr QStringView refreshBeforeCommand = u"Refresh the status before sending another command.";
inline constexpr QStringView noControlPermission = u"You no longer have permission to control this asset.";
// Not confirmed is not the same as failed: the command may have been carried out, hence the
// refresh before another try.
inline constexpr QStringView commandNotConfirmed =
    u"The platform did not confirm the command. Refresh the status before trying again.";

// Camera media and pre-start images.
inline constexpr QStringView cameraFileNotVerified = u"This camera file could not be verified.";
inline constexpr QStringView cameraReviewInactive = u"Camera review is no longer active.";
inline constexpr QStringView cameraContextChanged = u"Your account or asset changed. Reopen Cameras.";
inline constexpr QStringView cameraFileUnreadable = u"The camera file could not be read.";
inline constexpr QStringView cameraFileTooLarge = u"The camera file is too large to open.";
inline constexpr QStringView cameraFileIncomplete = u"The camera file is incomplete or unreadable.";
inline constexpr QStringView cameraFileGone = u"This camera file is no longer available to your account.";
inline constexpr QStringView cameraCouldNotOpen = u"Could not open camera media. Refresh and try again.";
inline constexpr QStringView cameraTimedOut = u"Camera download timed out. Try again.";
inline constexpr QStringView cameraNoConnection = u"No connection. Camera review needs internet.";
inline constexpr QStringView cameraStopped = u"Camera download stopped. Reopen it to retry.";
inline constexpr QStringView cameraNoSpace = u"There is not enough space to open this camera file.";
inline constexpr QStringView cameraRequestNoClient = u"The camera request has no verified client.";
inline constexpr QStringView unexpectedCameraData = u"The platform returned unexpected camera data.";
inline constexpr QStringView invalidPrestartImage = u"Invalid protected pre-start image.";
inline constexpr QStringView prestartImageUnreadable = u"The pre-start image could not be read.";

// Live map controller.
inline constexpr QStringView unexpectedLiveUpdate = u"An unexpected live update arrived. Reconnecting\u2026";
inline constexpr QStringView couldNotConnectLiveMap = u"Could not connect to Live Map. Try again.";
inline constexpr QStringView selectedClientGone = u"The selected client is no longer available. Choose another client.";
inline constexpr QStringView clientNotConfirmed =
    u"The platform did not confirm the selected client. Choose a client again.";
inline constexpr QStringView searchClientChanged = u"The search client changed. Search for it again.";
inline constexpr QStringView cannotSearchClient = u"Open Live Map to search another client.";
inline constexpr QStringView invalidSearchClient = u"Choose a valid search client.";
inline constexpr QStringView singleAssetChangeClients =
    u"This map is showing a single asset. Open Live Map to change clients.";
inline constexpr QStringView singleAssetAllAssets =
    u"This map is showing a single asset. Open Live Map to view all assets.";
// This pair and the one above differ in the way out: a single-asset map sends the user to Live
// Map, while a selection only has to be cleared.
inline constexpr QStringView selectionChangeClients = u"Clear the asset selection to change clients.";
inline constexpr QStringView selectionAllAssets = u"Clear the asset selection to view all assets.";
inline constexpr QStringView chooseAvailableClient = u"Choose an available client before loading the map.";

} // namespace live_map_text

} // namespace vantorel
