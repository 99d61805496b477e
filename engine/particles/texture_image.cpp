/*
 * Turns the base64 text of an embedded texture, or the bytes of an image file, into straight-alpha
 * RGBA pixels. Embedded text is decoded, inflated if it is neither PNG nor TIFF but looks like
 * gzip or zlib, and then handed to the same signature-based choice of decoder that plain image
 * bytes take. Sizes are checked before the pixel buffers are allocated, and decompression is
 * counted against a cap. Failures come back as a null image with an error text, or as false from
 * the byte-level helpers.
 */
#include "engine/particles/texture_image.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>

#include <stb/stb_image.h>
#include <tiffio.h>
#include <zlib.h>

namespace eng {

namespace {

// isPng compares against these bytes, and checkPng starts its chunk walk just past them.
constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// PNG stores its integers with the high byte first, so 00 00 01 00 reads as 256. Each byte is
// widened to uint32_t before shifting, because a plain uint8_t would promote to signed int and a
// high byte of 0x80 or more would not fit after the shift by 24.
uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

std::array<int8_t, 256> makeBase64Table() {
    std::array<int8_t, 256> t{};
    // Zero is a real value here ('A'), so characters outside the alphabet need -1 to be told
    // apart. '=' stays -1 too; decodeBase64 handles it before the lookup.
    t.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        t[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
    return t;
}

bool isBase64Space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Bytes of filtered scanlines a PNG of this header must inflate to (Adam7 passes when interlaced), or 0
// for a header stb_image would not accept anyway.
size_t pngRawSize(uint32_t w, uint32_t h, uint8_t depth, uint8_t colorType, uint8_t interlace) {
    int channels = 0;
    // Samples per pixel for each PNG colour type: grey, RGB, palette index, grey with alpha, RGBA.
    // A palette image counts as one channel because its scanlines hold indices, not colours.
    switch (colorType) {
    case 0:
        channels = 1;
        break;
    case 2:
        channels = 3;
        break;
    case 3:
        channels = 1;
        break;
    case 4:
        channels = 2;
        break;
    case 6:
        channels = 4;
        break;
    default:
        return 0;
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return 0;
    const uint64_t bitsPerPixel = uint64_t(channels) * depth;
    // Each row is one filter byte plus its pixels rounded up to whole bytes: 10 pixels at 1 bit
    // take 1 + 17 / 8 = 3 bytes. An empty pass has no rows, hence no filter bytes either.
    auto passBytes = [&](uint64_t pw, uint64_t ph) -> uint64_t {
        if (pw == 0 || ph == 0) return 0;
        return ph * (1 + (pw * bitsPerPixel + 7) / 8);
    };
    if (interlace == 0) return static_cast<size_t>(passBytes(w, h));
    // One row per interlace pass: first x, first y, x step, y step.
    static constexpr int kAdam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    uint64_t total = 0;
    for (const auto& p : kAdam7) {
        // Counts the columns of a pass, rounding up: for a width of 5, pass one has (5 - 0 + 7) /
        // 8 = 1 and the last has (5 - 1 + 1) / 2 = 2. The comparison comes first because the
        // subtraction is unsigned and would wrap on an image narrower than the pass's first
        // column.
        const uint64_t pw = w > uint32_t(p[0]) ? (w - p[0] + p[2] - 1) / p[2] : 0;
        const uint64_t ph = h > uint32_t(p[1]) ? (h - p[1] + p[3] - 1) / p[3] : 0;
        total += passBytes(pw, ph);
    }
    return static_cast<size_t>(total);
}

// stb_image grows its inflate buffer without bound while the image data keeps coming, so a PNG whose
// small header hides a huge compressed stream (a "PNG bomb") could take gigabytes. Walk the chunks and
// inflate the image data into a scratch buffer first, counting: it must not inflate past what the
// header's size needs.
std::string checkPng(std::span<const uint8_t> png) {
    const uint8_t* p = png.data();
    const size_t size = png.size();
    size_t pos = kPngSignature.size();
    bool haveHeader = false, rawDeflate = false, streamEnded = false, inflating = false;
    size_t expected = 0, produced = 0;
    z_stream zs{};
    std::string error;
    std::array<uint8_t, 16384> scratch;

    // A chunk needs 8 bytes of length and type; a shorter remainder simply ends the walk.
    while (error.empty() && pos + 8 <= size) {
        const uint32_t len = bigEndian32(p + pos);
        const uint8_t* type = p + pos + 4;
        pos += 8;
        // Comparing with what is left, rather than adding len to pos, cannot overflow, and it
        // guarantees that the data reads below stay inside the buffer.
        if (len > size - pos) {
            error = "PNG chunk runs past the end of the data";
            break;
        }
        const uint8_t* data = p + pos;
        if (std::memcmp(type, "CgBI", 4) == 0) {
            rawDeflate = true; // Apple's variant: a bare deflate stream without the zlib header
        } else if (std::memcmp(type, "IHDR", 4) == 0) {
            if (len != 13 || haveHeader) {
                error = "bad PNG header chunk";
                break;
            }
            const uint32_t w = bigEndian32(data), h = bigEndian32(data + 4);
            if (w == 0 || h == 0 || w > uint32_t(kMaxTextureSide) || h > uint32_t(kMaxTextureSide)) {
                error = "PNG image of " + std::to_string(w) + "x" + std::to_string(h) + " is outside 1.." +
                        std::to_string(kMaxTextureSide) + " on a side";
                break;
            }
            // The side limits above keep this product small. An 8-bit RGBA image of 100x100 gives
            // 100 * (1 + 400) = 40100 bytes, so inflating is stopped once the count passes 41124.
            expected = pngRawSize(w, h, data[8], data[9], data[12]);
            if (expected == 0) {
                error = "PNG header has an unsupported colour type or bit depth";
                break;
            }
            haveHeader = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0 && !streamEnded) {
            if (!haveHeader) {
                error = "PNG image data before its header";
                break;
            }
            // One inflate state spans all the IDAT chunks, because PNG cuts a single compressed
            // stream at arbitrary places. It is set up at the first of them, so a CgBI chunk has
            // to come earlier to have an effect; a negative window size tells zlib to expect no
            // header.
            if (!inflating) {
                if (inflateInit2(&zs, rawDeflate ? -MAX_WBITS : MAX_WBITS) != Z_OK) {
                    error = "out of memory inflating PNG data";
                    break;
                }
                inflating = true;
            }
            zs.next_in = const_cast<Bytef*>(data);
            zs.avail_in = len;
            while (zs.avail_in > 0) {
                // The scratch buffer is overwritten on every round: only the number of bytes
                // matters here, and stb_image inflates the data again for real.
                zs.next_out = scratch.data();
                zs.avail_out = static_cast<uInt>(scratch.size());
                const int ret = inflate(&zs, Z_NO_FLUSH);
                produced += scratch.size() - zs.avail_out;
                // A little slack over the exact size costs nothing and spares odd encoders.
                if (produced > expected + 1024) {
                    error = "PNG image data inflates past the size its header declares";
                    break;
                }
                if (ret == Z_STREAM_END) {
                    streamEnded = true;
                    break;
                }
                if (ret == Z_BUF_ERROR && zs.avail_out > 0) break; // wants the next chunk
                if (ret != Z_OK && ret != Z_BUF_ERROR) {
                    error = "corrupt PNG image data";
                    break;
                }
            }
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        pos += len;
        pos += std::min<size_t>(4, size - pos); // CRC
    }
    // Every way out of the walk passes here, so the zlib state is released on errors as well.
    if (inflating) inflateEnd(&zs);
    if (error.empty() && !haveHeader) error = "PNG without a header chunk";
    return error;
}

TextureDecodeResult decodePng(std::span<const uint8_t> png) {
    TextureDecodeResult result;
    // stb_image takes the length as an int.
    if (png.size() > size_t(INT_MAX)) {
        result.error = "PNG too large";
        return result;
    }
    result.error = checkPng(png);
    if (!result.error.empty()) return result;
    const int len = static_cast<int>(png.size());
    int w = 0, h = 0, comp = 0;
    // Reads only the header, so stb_image's own idea of the size is checked before it allocates
    // any pixels.
    if (!stbi_info_from_memory(png.data(), len, &w, &h, &comp)) {
        result.error = std::string("unreadable PNG (") + stbi_failure_reason() + ")";
        return result;
    }
    if (w <= 0 || h <= 0 || w > kMaxTextureSide || h > kMaxTextureSide) {
        result.error = "PNG image outside the size limit";
        return result;
    }
    // The final 4 asks for RGBA whatever the file holds; comp receives the file's own channel
    // count and is not used for the copy below.
    stbi_uc* pixels = stbi_load_from_memory(png.data(), len, &w, &h, &comp, 4);
    if (!pixels) {
        result.error = std::string("unreadable PNG (") + stbi_failure_reason() + ")";
        return result;
    }
    auto image = std::make_shared<TextureImage>();
    image->width = w;
    image->height = h;
    image->rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    result.image = std::move(image);
    return result;
}

// libtiff reads through these callbacks from the bytes in memory.
struct TiffSource {
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    // Stays within 0..size: tiffSeek refuses anything outside and tiffRead advances by no more
    // than what is left. The subtraction in tiffRead relies on that.
    uint64_t pos = 0;
    std::string error;
};

// Near the end this returns fewer bytes than asked for, and 0 at the end itself; libtiff sees the
// short count and treats it as a failed read.
tmsize_t tiffRead(thandle_t h, void* buf, tmsize_t n) {
    auto* s = static_cast<TiffSource*>(h);
    if (n <= 0 || s->pos >= s->size) return 0;
    const uint64_t count = std::min<uint64_t>(uint64_t(n), s->size - s->pos);
    std::memcpy(buf, s->data + s->pos, static_cast<size_t>(count));
    s->pos += count;
    return static_cast<tmsize_t>(count);
}
tmsize_t tiffWrite(thandle_t, void*, tmsize_t) {
    return -1;
}
// A backward relative move arrives as a huge unsigned offset, so it is read as signed; an absolute
// offset is compared unsigned. With size 100 and pos 40, a move of -50 is refused, +60 lands on
// the end and is allowed, and +61 is refused. A refused seek leaves pos unchanged.
toff_t tiffSeek(thandle_t h, toff_t off, int whence) {
    auto* s = static_cast<TiffSource*>(h);
    const int64_t delta = static_cast<int64_t>(off);
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<int64_t>(s->pos);
    else if (whence == SEEK_END)
        base = static_cast<int64_t>(s->size);
    else if (whence != SEEK_SET)
        return static_cast<toff_t>(-1);
    if (whence == SEEK_SET) {
        if (off > s->size) return static_cast<toff_t>(-1);
        s->pos = off;
        return s->pos;
    }
    if ((delta < 0 && -delta > base) || (delta > 0 && uint64_t(delta) > s->size - uint64_t(base)))
        return static_cast<toff_t>(-1);
    s->pos = static_cast<uint64_t>(base + delta);
    return s->pos;
}
// Nothing to release: the bytes belong to the caller of decodeTiff.
int tiffClose(thandle_t) {
    return 0;
}
toff_t tiffSize(thandle_t h) {
    return static_cast<TiffSource*>(h)->size;
}
// Zero means the source cannot be mapped, so libtiff goes through tiffRead and tiffSeek.
int tiffMap(thandle_t, void**, toff_t*) {
    return 0;
}
void tiffUnmap(thandle_t, void*, toff_t) {}

int tiffError(TIFF*, void* user, const char* module, const char* fmt, va_list args) {
    auto* s = static_cast<TiffSource*>(user);
    // Only the first message is kept, since later ones may just be consequences of it. Messages
    // longer than 255 characters are cut by vsnprintf.
    if (s && s->error.empty()) {
        char msg[256];
        std::vsnprintf(msg, sizeof msg, fmt, args);
        s->error = std::string(module ? module : "tiff") + ": " + msg;
    }
    return 1; // handled: keep libtiff from printing to stderr
}
int tiffWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

TextureDecodeResult decodeTiff(std::span<const uint8_t> bytes) {
    TextureDecodeResult result;
    // Serves both as the handle for the read callbacks and as the user data of the error handler,
    // so it must outlive tif. Each path that opened tif closes it before returning.
    TiffSource src{bytes.data(), bytes.size(), 0, {}};
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts) {
        result.error = "out of memory opening TIFF";
        return result;
    }
    // No single allocation inside libtiff may exceed what the largest texture needs.
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(kMaxEmbeddedImageBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(opts, tiffError, &src);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, tiffWarning, &src);
    TIFF* tif = TIFFClientOpenExt("embedded texture", "rm", &src, tiffRead, tiffWrite, tiffSeek, tiffClose,
                                  tiffSize, tiffMap, tiffUnmap, opts);
    // The options are needed only during the open call, so they are freed before its result is
    // looked at.
    TIFFOpenOptionsFree(opts);
    // Captures tif by reference: it works both when the open failed and tif is null, and later,
    // when the handle has to be closed. libtiff's own message, if there was one, is added in
    // brackets.
    auto fail = [&](const std::string& what) {
        result.error = what + (src.error.empty() ? "" : " (" + src.error + ")");
        if (tif) TIFFClose(tif);
        return result;
    };
    if (!tif) return fail("unreadable TIFF");
    uint32_t w = 0, h = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h))
        return fail("TIFF without an image size");
    if (w == 0 || h == 0 || w > uint32_t(kMaxTextureSide) || h > uint32_t(kMaxTextureSide))
        return fail("TIFF image of " + std::to_string(w) + "x" + std::to_string(h) + " is outside 1.." +
                    std::to_string(kMaxTextureSide) + " on a side");
    char why[1024] = {};
    // libtiff writes its reason into this buffer and expects room for 1024 characters.
    if (!TIFFRGBAImageOK(tif, why)) return fail(std::string("unsupported TIFF: ") + why);
    std::vector<uint32_t> raster(size_t(w) * h);
    // Asks for the top row first, matching PNG; libtiff's plain RGBA read starts at the bottom
    // left. The last argument makes it stop at the first read error instead of returning a partly
    // filled raster.
    if (!TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 1))
        return fail("unreadable TIFF image data");
    TIFFClose(tif);
    tif = nullptr;

    auto image = std::make_shared<TextureImage>();
    image->width = static_cast<int>(w);
    image->height = static_cast<int>(h);
    image->rgba.resize(raster.size() * 4);
    uint8_t* out = image->rgba.data();
    for (uint32_t px : raster) {
        const uint32_t a = TIFFGetA(px);
        // The accessors unpack the channels from the 32-bit pixel by shifting, so the byte order
        // of the machine does not matter.
        uint32_t r = TIFFGetR(px), g = TIFFGetG(px), b = TIFFGetB(px);
        // libtiff hands out premultiplied colour; textures here are straight alpha like PNG.
        if (a == 0) {
            // There is no colour to recover at zero alpha, and the division below would be by
            // zero.
            r = g = b = 0;
        } else if (a < 255) {
            // Divides the alpha back out, rounding to nearest: red 64 at alpha 128 becomes (64 *
            // 255 + 64) / 128 = 128. The cap catches colours larger than their alpha, such as 200
            // at alpha 100, which would give 510 and wrap in a byte.
            r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
            g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
            b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
        }
        *out++ = static_cast<uint8_t>(r);
        *out++ = static_cast<uint8_t>(g);
        *out++ = static_cast<uint8_t>(b);
        *out++ = static_cast<uint8_t>(a);
    }
    result.image = std::move(image);
    return result;
}

} // namespace

// Whitespace is skipped anywhere and padding may be left out. Returns false on a foreign
// character, wrong padding or more than maxBytes of output; out may then hold the bytes decoded so
// far, so callers must not use it.
bool decodeBase64(std::string_view text, std::vector<uint8_t>& out, size_t maxBytes) {
    static const std::array<int8_t, 256> table = makeBase64Table();
    out.clear();
    out.reserve(std::min(maxBytes, text.size() / 4 * 3 + 3));
    uint32_t acc = 0;
    int bits = 0;
    size_t sextets = 0, padding = 0;
    for (char c : text) {
        if (isBase64Space(c)) continue;
        if (c == '=') {
            if (++padding > 2) return false;
            continue;
        }
        if (padding > 0) return false; // data after the padding
        const int v = table[static_cast<unsigned char>(c)];
        if (v < 0) return false;
        // Collects 6 bits per character and emits a byte once 8 are there. For "TW", 19 and 22
        // make 1238 with 12 bits; shifting right by 4 gives 77, 'M', and 4 bits wait for the next
        // character. The cast on output drops the bits already emitted.
        acc = ((acc << 6) | uint32_t(v)) & 0xFFFFFF;
        bits += 6;
        ++sextets;
        if (bits >= 8) {
            bits -= 8;
            if (out.size() >= maxBytes) return false;
            out.push_back(static_cast<uint8_t>(acc >> bits));
        }
    }
    // Two leftover characters carry one byte and three carry two, but a single one has only 6 bits
    // and cannot form a byte. Padding, if present, must complete the group of four: "TQ" and
    // "TQ==" pass, "TQ=" does not.
    const size_t tail = sextets % 4;
    if (tail == 1) return false;
    if (padding > 0 && tail + padding != 4) return false;
    return true;
}

// On success out holds exactly the inflated bytes; on failure it is empty and error, if given,
// says why. Decoding stops at the end of the first stream, and bytes after it are ignored.
bool inflateCapped(std::span<const uint8_t> in, std::vector<uint8_t>& out, size_t maxBytes,
                   std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        out.clear();
        return false;
    };
    out.clear();
    z_stream zs{};
    if (inflateInit2(&zs, MAX_WBITS + 32) != Z_OK) return fail("out of memory"); // +32: gzip or zlib
    size_t fed = 0, produced = 0;
    int ret = Z_OK;
    // The buffer may grow to one byte past the cap: reaching that byte proves the stream is too large.
    const size_t limit = maxBytes + 1;
    while (true) {
        // zlib counts in 32-bit uInt, so larger input is handed over in pieces, the next one only
        // when the last is used up.
        if (zs.avail_in == 0 && fed < in.size()) {
            const size_t chunk = std::min<size_t>(in.size() - fed, UINT_MAX);
            zs.next_in = const_cast<Bytef*>(in.data() + fed);
            zs.avail_in = static_cast<uInt>(chunk);
            fed += chunk;
        }
        // Growing only when full means each inflate call has output room, so a buffer error with
        // no input left can only mean a cut-off stream. 10000 input bytes start with 65536 of
        // output, then 131072; 40000 start with 160000, in each case held to the limit.
        if (produced == out.size()) {
            if (out.size() >= limit) break;
            out.resize(
                std::min(limit, std::max<size_t>(out.size() * 2, std::max<size_t>(in.size() * 4, 65536))));
        }
        const size_t room = std::min<size_t>(out.size() - produced, UINT_MAX);
        zs.next_out = out.data() + produced;
        zs.avail_out = static_cast<uInt>(room);
        ret = inflate(&zs, Z_NO_FLUSH);
        produced += room - zs.avail_out;
        if (ret == Z_STREAM_END) break;
        if (ret == Z_BUF_ERROR && zs.avail_in == 0 && fed == in.size()) break; // input ran out
        if (ret != Z_OK && ret != Z_BUF_ERROR) break;
    }
    inflateEnd(&zs);
    // Checked before ret, because a stream stopped by the limit can leave Z_OK behind and would
    // otherwise be reported as truncated.
    if (produced > maxBytes) return fail("compressed data inflates past the size limit");
    if (ret == Z_STREAM_END) {
        out.resize(produced);
        return true;
    }
    if (ret == Z_OK || ret == Z_BUF_ERROR) return fail("compressed data is truncated");
    if (ret == Z_MEM_ERROR) return fail("out of memory");
    return fail("compressed data is corrupt");
}

bool isPng(std::span<const uint8_t> b) {
    return b.size() >= kPngSignature.size() &&
           std::equal(kPngSignature.begin(), kPngSignature.end(), b.begin());
}

// Checks the byte-order mark, then the version number in that order: 42 for classic TIFF, 43 for
// BigTIFF.
bool isTiff(std::span<const uint8_t> b) {
    if (b.size() < 4) return false;
    const bool little = b[0] == 'I' && b[1] == 'I' && (b[2] == 42 || b[2] == 43) && b[3] == 0;
    const bool big = b[0] == 'M' && b[1] == 'M' && b[2] == 0 && (b[3] == 42 || b[3] == 43);
    return little || big;
}

// Looks at two bytes only, so a match is a hint and inflateCapped still has to succeed. The common
// zlib start 78 9C passes: low nibble 8, high nibble 7, and 0x789C = 30876 = 31 * 996.
bool isGzipOrZlib(std::span<const uint8_t> b) {
    if (b.size() < 2) return false;
    if (b[0] == 0x1f && b[1] == 0x8b) return true;
    // zlib: deflate with a window of at most 32 KiB, and a header checksum that divides by 31.
    return (b[0] & 0x0f) == 8 && (b[0] >> 4) <= 7 && ((uint32_t(b[0]) << 8) | b[1]) % 31 == 0;
}

TextureDecodeResult decodeImage(std::span<const uint8_t> file) {
    if (isPng(file)) return decodePng(file);
    if (isTiff(file)) return decodeTiff(file);
    TextureDecodeResult result;
    result.error = "image is neither PNG nor TIFF";
    return result;
}

TextureDecodeResult decodeEmbeddedTexture(std::string_view base64) {
    TextureDecodeResult result;
    std::vector<uint8_t> raw;
    if (!decodeBase64(base64, raw, kMaxEmbeddedImageBytes)) {
        result.error = "textureImageData is not valid base64";
        return result;
    }
    // Text made up of nothing but whitespace passes decodeBase64 and ends up here.
    if (raw.empty()) {
        result.error = "textureImageData is empty";
        return result;
    }
    std::vector<uint8_t> inflated;
    // Plain images skip inflating. Only one layer of compression is removed: if the result is
    // still not an image, decodeImage refuses it.
    if (!isPng(raw) && !isTiff(raw)) {
        if (!isGzipOrZlib(raw)) {
            result.error = "textureImageData is neither a PNG nor a TIFF, plain or gzip/zlib-compressed";
            return result;
        }
        std::string why;
        if (!inflateCapped(raw, inflated, kMaxEmbeddedImageBytes, &why)) {
            result.error = "textureImageData: " + why;
            return result;
        }
        // From here raw holds the image bytes on both paths, so one decode call serves them.
        raw.swap(inflated);
    }
    result = decodeImage(raw);
    if (!result.image) result.error = "textureImageData: " + result.error;
    return result;
}

} // namespace eng
