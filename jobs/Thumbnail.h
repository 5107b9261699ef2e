#pragma once
// The preview's thumbnail: the picture stretched to 200 x 200, a one-pixel
// opaque black frame, drawn over white, and white made transparent (the
// image list's mask colour).
#include <QImage>

#include <filesystem>

inline constexpr int kThumbnailSize = 200;

// A null image when the file cannot be loaded as a picture.
QImage MakeThumbnail(const std::filesystem::path& picture);
