#pragma once

#include <QString>

namespace vantorel::private_files {

/// Makes `folder` and whichever of its parents are missing, each readable by its owner alone
/// (0700), and narrows `folder` itself to 0700 when it already existed wider. False when the
/// folder is not there afterwards.
bool ensureFolder(const QString& folder);

/// Narrows an existing folder to its owner (0700); a missing one is left missing. False when it
/// exists and stays wider.
bool restrictFolder(const QString& folder);

/// Narrows an existing file to its owner (0600). False when it exists and stays wider.
bool restrictFile(const QString& path);

/// Creates `path` empty, readable by its owner alone, when there is no file yet; narrows an
/// existing one as restrictFile() does. False when neither worked.
bool ensureFile(const QString& path);

/// Writes the entries of `folder` to disk, so that a file just renamed into it is still the
/// renamed one after a power cut. Runs on the calling thread; false when the sync failed. A file
/// system that cannot sync a folder counts as synced.
bool syncFolder(const QString& folder);

/// The step syncFolder() takes on the file system. Tests put a counting or failing one in its
/// place (null puts the real one back); the real one stays callable as syncFolderOnDisk.
using FolderSync = bool (*)(const QString& folder);
bool syncFolderOnDisk(const QString& folder);
void setFolderSyncForTesting(FolderSync sync);

} // namespace vantorel::private_files
