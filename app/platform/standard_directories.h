#pragma once

#include <QString>

namespace vantorel {

/// The three standard directories of the app (documents, application support, temporary),
/// from QStandardPaths, with one switch that points all three into a folder for tests.
class StandardDirectories
{
public:
    StandardDirectories() = delete;

    /// The user's documents folder; the local databases and pre-start folders live here.
    static QString documents();
    /// The app's own data folder; per-account documents and the web-view data live here.
    static QString applicationSupport();
    /// The temporary folder; caches live here.
    static QString temporary();

    /// Points the three directories at "documents", "support" and "temporary" inside `root`
    /// (created as needed). An empty root returns to the standard locations.
    static void redirectForTesting(const QString& root);
};

} // namespace vantorel
