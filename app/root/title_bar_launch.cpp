/*
 * Recognises the title-bar command line by a strict check of each argument it uses; one mismatch
 * gives nothing, and the caller goes on with the normal start.
 */
#include "root/title_bar_launch.h"

#include "core/validation.h"
#include <QRegularExpression>

namespace vantorel {

namespace {

std::optional<qint64> integerArgument(const QString& text)
{
    // Eighteen digits stay below the 19-digit qint64 maximum; "+5", " 5" and an empty text do not
    // match.
    static const QRegularExpression pattern = validation::wholeStringPattern(QStringLiteral("-?[0-9]{1,18}"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

std::optional<TitleBarLaunch> TitleBarLaunch::fromArguments(const QStringList& arguments)
{
    if (arguments.size() < 2 || arguments.at(0) != QLatin1String("web_view_title_bar"))
        return std::nullopt;
    const std::optional<qint64> windowId = integerArgument(arguments.at(1));
    if (!windowId)
        return std::nullopt;
    TitleBarLaunch launch;
    launch.windowId = *windowId;
    // "7" alone gives windowId 7 and extra 0; "7", "x" gives nothing.
    if (arguments.size() >= 3) {
        // A third argument that is not a number is not this launch form's.
        const std::optional<qint64> extra = integerArgument(arguments.at(2));
        if (!extra)
            return std::nullopt;
        launch.extra = *extra;
    }
    return launch;
}

} // namespace vantorel
