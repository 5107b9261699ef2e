#include "jobs/Thumbnail.h"

#include "extract/PngEncoder.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <mutex>

namespace {

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kTransparentWhite = 0x00FFFFFF;

// Opened through the path's bytes: a name that is not UTF-8 has no faithful
// QString.
bool OpenByPath(QFile& file, const std::filesystem::path& path, int flags, QIODevice::OpenMode mode)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

}  // namespace

void PrepareImageReading()
{
    static std::once_flag prepared;
    std::call_once(prepared, [] {
        // The first thread Qt sees becomes its main thread; the format list
        // makes the image-format plugins, which Qt hands to that thread.
        QThread::currentThread();
        QImageReader::supportedImageFormats();
    });
}

QImage LoadPicture(const std::filesystem::path& file)
{
    QFile in;
    QImage loaded;
    if (!OpenByPath(in, file, O_RDONLY, QIODevice::ReadOnly) || !loaded.load(&in, nullptr))
        return {};
    return loaded;
}

QImage MakeThumbnail(const std::filesystem::path& picture)
{
    const QImage loaded = LoadPicture(picture);
    if (loaded.isNull())
        return {};
    // Scaled to fit inside the frame, its shape kept.
    const QSize fitted =
        loaded.size().scaled(kThumbnailInside, kThumbnailInside, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return FramedThumbnail(loaded.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QImage FramedThumbnail(const QImage& fitted)
{
    if (fitted.isNull() || fitted.width() > kThumbnailInside || fitted.height() > kThumbnailInside)
        return {};
    QImage canvas(kThumbnailSize, kThumbnailSize, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(kWhite);
    {
        QPainter painter(&canvas);
        painter.drawImage((kThumbnailSize - fitted.width()) / 2, (kThumbnailSize - fitted.height()) / 2, fitted);
    }
    QImage thumbnail = canvas.convertToFormat(QImage::Format_ARGB32);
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
        for (int x = 0; x < kThumbnailSize; ++x)
            line[x] = line[x] == kWhite ? kTransparentWhite : line[x];
    }
    return thumbnail;
}

bool StoreThumbnail(const QImage& thumbnail, const std::filesystem::path& file)
{
    // Encoded here rather than by Qt's PNG writer, which tries every row
    // filter on every row: most of what a thumbnail cost.
    const QImage rgba = thumbnail.convertToFormat(QImage::Format_RGBA8888);
    const extract::PngImage image{rgba.constBits(), rgba.width(), rgba.height(), rgba.bytesPerLine(), 4, 4};
    size_t filteredSize = 0;
    size_t fileSize = 0;
    if (rgba.isNull() || !extract::PngBufferSizes(image, filteredSize, fileSize))
        return false;
    // Left uninitialised: the encoder writes every byte it reads back.
    const std::unique_ptr<unsigned char[]> filtered(new unsigned char[filteredSize]);
    const std::unique_ptr<unsigned char[]> bytes(new unsigned char[fileSize]);
    const size_t length = extract::EncodePng(image, extract::kFastestPngLevel, filtered.get(), bytes.get());
    QFile out;
    if (length == 0 || !OpenByPath(out, file, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, QIODevice::WriteOnly))
        return false;
    const auto size = static_cast<qint64>(length);
    const bool written = out.write(reinterpret_cast<const char*>(bytes.get()), size) == size && out.flush();
    out.close();
    if (!written)
        ::unlink(file.c_str());
    return written;
}
