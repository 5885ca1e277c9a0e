#pragma once

#include <QString>

// Two paths name the same file: compared in their canonical form (absolute,
// "." and ".." resolved, links followed when the file exists), with case.
bool SamePath(const QString& a, const QString& b);

// A file of the data folder AppDir + "data/": the folder and the file are
// found without regard to case; when nothing matches, the path as written.
QString DataFilePath(const QString& appDir, const QString& fileName);

// Removes a database file and the journal files SQLite may keep beside it.
void RemoveDatabaseFiles(const QString& path);
