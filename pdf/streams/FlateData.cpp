/*
 * Runs zlib over buffers held in memory. InflateInto hands its output on through one reused 64 KiB
 * chunk, Inflate gathers those pieces into a string, and Deflate compresses in one call.
 */
#include "pdf/streams/FlateData.h"

#include "runstate/RecoveryJob.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace pdf {

InflateEnd InflateInto(std::string_view data, uint64_t cap, const std::function<void(std::string_view)>& sink)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return InflateEnd::Unfinished;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(std::min<size_t>(data.size(), std::numeric_limits<uInt>::max()));
    char chunk[65536];
    uint64_t produced = 0;
    InflateEnd end = InflateEnd::Unfinished;
    while (IsProcessRunning()) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        const int status = inflate(&zs, Z_NO_FLUSH);
        const size_t made = sizeof chunk - zs.avail_out;
        produced += made;
        // Handed on before the status is looked at, so what came out ahead of an error still
        // reaches the sink.
        sink({chunk, made});
        if (status == Z_STREAM_END) {
            end = InflateEnd::Complete;
            break;
        }
        if (status != Z_OK) {
            end = InflateEnd::Broken;
            break;
        }
        // Tested after the piece: with a cap of 100000, full pieces reach 65536, then 131072, and
        // the run stops there.
        if (produced > cap)
            break;
        // A full chunk may leave output waiting inside zlib, so only spare room shows that the
        // data ran out.
        if (zs.avail_in == 0 && zs.avail_out != 0) {
            end = InflateEnd::Broken;
            break;
        }
    }
    inflateEnd(&zs);
    return end;
}

std::string Inflate(std::string_view data, uint64_t cap, bool& complete)
{
    std::string out;
    complete = InflateInto(data, cap, [&out](std::string_view piece) { out.append(piece); }) == InflateEnd::Complete;
    return out;
}

std::string Deflate(std::string_view bytes)
{
    // This is the worst case; compress2 then sets size to the real length.
    uLongf size = compressBound(bytes.size());
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  bytes.size(), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("cannot compress stream data");
    out.resize(size);
    return out;
}

}  // namespace pdf
