#include "jobs/Thumbnail.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kTransparentWhite = 0x00FFFFFF;

// A non-premultiplied pixel shown over opaque white.
QRgb OverWhite(QRgb pixel)
{
    const int alpha = qAlpha(pixel);
    auto blend = [alpha](int channel) { return (channel * alpha + 255 * (255 - alpha) + 127) / 255; };
    return qRgb(blend(qRed(pixel)), blend(qGreen(pixel)), blend(qBlue(pixel)));
}

}  // namespace

QImage MakeThumbnail(const std::filesystem::path& picture)
{
    // Opened through the path's bytes: a name that is not UTF-8 has no
    // faithful QString.
    const int fd = ::open(picture.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    QImage loaded;
    if (!loaded.load(&file, nullptr))
        return {};
    QImage thumbnail = loaded.scaled(kThumbnailSize, kThumbnailSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_ARGB32);
    const int last = kThumbnailSize - 1;
    for (int x = 0; x < kThumbnailSize; ++x) {
        thumbnail.setPixel(x, 0, kBlack);
        thumbnail.setPixel(x, last, kBlack);
    }
    for (int y = 0; y < kThumbnailSize; ++y) {
        thumbnail.setPixel(0, y, kBlack);
        thumbnail.setPixel(last, y, kBlack);
    }
    for (int y = 0; y < kThumbnailSize; ++y) {
        auto* line = reinterpret_cast<QRgb*>(thumbnail.scanLine(y));
        for (int x = 0; x < kThumbnailSize; ++x) {
            const QRgb shown = OverWhite(line[x]);
            line[x] = shown == kWhite ? kTransparentWhite : shown;
        }
    }
    return thumbnail;
}
