#pragma once
// The preview's thumbnail: 200 x 200, the picture scaled to fit inside a
// one-pixel opaque black frame with its aspect ratio kept, centred and drawn
// over white, and white made transparent (the image list's mask colour).
#include <QImage>

#include <filesystem>

inline constexpr int kThumbnailSize = 200;
// The largest picture the frame holds on either side.
inline constexpr int kThumbnailInside = kThumbnailSize - 2;

// A null image when the file cannot be loaded as a picture.
QImage MakeThumbnail(const std::filesystem::path& picture);
// The thumbnail of a picture already fitted inside the frame (at most
// kThumbnailInside a side, as a page drawn at that size is): centred, over
// white, framed. A null image for a null or larger picture.
QImage FramedThumbnail(const QImage& fitted);

// A thumbnail kept as a quickly compressed PNG file (created owner-only,
// replacing any file of that name); false when it cannot be written.
bool StoreThumbnail(const QImage& thumbnail, const std::filesystem::path& file);
// Sets up Qt's image reading on the calling thread, once per process. Qt
// ties what it sets up once (its main thread, the image-format plugins) to
// the first thread that asks; in a process without an application object,
// when that is a drawing worker which then ends, Qt's teardown at exit goes
// through the ended thread's freed data and corrupts the heap. Call it
// before starting workers that read pictures, on a thread that outlives
// them.
void PrepareImageReading();

// A picture file as it is (a stored thumbnail, for example); a null image
// when it cannot be loaded.
QImage LoadPicture(const std::filesystem::path& file);
