#pragma once
// Paths between the UI (QString) and the core (std::filesystem::path), in
// the file system's own encoding.
#include <QFile>
#include <QString>

#include <filesystem>

inline std::filesystem::path ToPath(const QString& text)
{
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

inline QString FromPath(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}
