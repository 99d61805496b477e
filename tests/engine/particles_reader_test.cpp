// The particle plist reader: files written the way real asset packs write them, the embedded texture
// in its encodings (gzip or zlib PNG, plain PNG, gzip TIFF), the texture file resolved through the
// asset resolver, and a table of malformed and hostile inputs, each refused with a reason.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <tiffio.h>
#include <zlib.h>

#include "engine/core/assets.h"
#include "engine/particles/particle_config.h"
#include "engine/particles/particle_emitter.h"
#include "engine/particles/texture_image.h"
#include "tests/engine/scratch_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using enginetest::LogCapture;
using enginetest::ScratchDir;

// ---- making test data ------------------------------------------------------------------------------

void put32(Bytes& out, uint32_t v) {
    // The most significant byte goes first, the order PNG uses for lengths, sizes and checksums.
    // 100000, or 0x000186a0, is appended as 00 01 86 a0.
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<uint8_t>(v >> s));
}

// Appends one PNG chunk: length, type, data, checksum. The length counts the data alone, while the
// CRC covers type and data but not the length, which is why the two are joined in `body` first.
// `type` must point to at least four characters. A chunk without data, such as IEND, still takes
// 12 bytes.
void chunk(Bytes& png, const char* type, const Bytes& data) {
    put32(png, static_cast<uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    put32(png, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

Bytes zlibCompress(const Bytes& raw) {
    // `len` works both ways: it goes in as the capacity and comes back as the number of bytes
    // written. compressBound gives the worst case for this input, so a single call has enough
    // room, and the resize below cuts off the unused tail.
    uLongf len = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(len);
    EXPECT_EQ(compress2(out.data(), &len, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
    out.resize(len);
    return out;
}

// A gzip (or zlib) stream of `raw`, or of `zeros` zero bytes, fed in pieces so big bombs stay cheap.
Bytes deflateStream(const Bytes& raw, bool gzip, size_t zeros = 0) {
    // Zeroing the struct leaves the allocator hooks null, which makes zlib use its own default
    // allocation; deflateInit2 reads those fields.
    z_stream zs{};
    // Adding 16 to the window bits asks zlib for a gzip header and trailer; the plain value gives
    // the zlib wrapper, the form a PNG's IDAT data needs.
    EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, gzip ? MAX_WBITS + 16 : MAX_WBITS, 8, Z_DEFAULT_STRATEGY),
              Z_OK);
    Bytes out;
    std::array<uint8_t, 65536> buf{};
    const Bytes zeroBlock(65536, 0);
    // Feeds n bytes into the one running stream and collects what comes out. The compressor's
    // state lives in `zs` between calls, so successive pieces form a single stream; `flush` tells
    // whether more input will follow.
    auto pump = [&](const uint8_t* in, size_t n, int flush) {
        zs.next_in = const_cast<Bytef*>(in);
        zs.avail_in = static_cast<uInt>(n);
        // A completely filled buffer means that more output may be waiting, so deflate is called
        // again with an emptied buffer. Space left over means this input has been taken in.
        do {
            zs.next_out = buf.data();
            zs.avail_out = static_cast<uInt>(buf.size());
            deflate(&zs, flush);
            out.insert(out.end(), buf.data(), buf.data() + (buf.size() - zs.avail_out));
        } while (zs.avail_out == 0);
    };
    pump(raw.data(), raw.size(), Z_NO_FLUSH);
    // The zeros follow `raw` in the same stream, one 64 KiB block at a time: 8 MiB takes 128
    // rounds and 40 MiB takes 640, without the whole run being held in memory. The last round
    // takes whatever is left.
    for (size_t left = zeros; left > 0;) {
        const size_t n = std::min(left, zeroBlock.size());
        pump(zeroBlock.data(), n, Z_NO_FLUSH);
        left -= n;
    }
    // Z_FINISH with no new input writes out what is still buffered, then the last block and the
    // checksum trailer. Without this call the result would read as a truncated stream.
    pump(nullptr, 0, Z_FINISH);
    deflateEnd(&zs);
    return out;
}

// An 8-bit RGBA PNG, optionally Adam7-interlaced, with the given zlib image data (or the real one).
Bytes png(int w, int h, const Bytes& rgba, bool interlaced = false, const Bytes* idat = nullptr) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    put32(ihdr, static_cast<uint32_t>(w));
    put32(ihdr, static_cast<uint32_t>(h));
    // After width and height come bit depth 8, colour type 6 for RGBA, compression method 0,
    // filter method 0 and the interlace flag, where 1 means Adam7. That makes the 13 bytes an IHDR
    // has to hold.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, static_cast<uint8_t>(interlaced ? 1 : 0)});
    chunk(out, "IHDR", ihdr);
    Bytes raw;
    // One row per Adam7 pass: first x, first y, x step, y step. For a 5 x 3 picture the passes
    // take 1, 1, 0, 1, 3, 4 and 5 pixels, 15 in total, so each pixel is stored once. The third
    // pass starts at row 4 and therefore has nothing to give.
    const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const int one[1][4] = {{0, 0, 1, 1}};
    // A plain image is treated as a single pass with start 0 and step 1, so the loop below serves
    // both layouts.
    const auto* plan = interlaced ? passes : one;
    for (int p = 0; p < (interlaced ? 7 : 1); ++p) {
        const int x0 = plan[p][0], y0 = plan[p][1], dx = plan[p][2], dy = plan[p][3];
        // A pass without columns has no scanlines in the file, not even their filter bytes. For a
        // picture one pixel wide, the second pass starts at x 4 and must be skipped, or the
        // decoder would meet stray bytes. A pass without rows needs no check, since its y loop
        // does not run.
        if (x0 >= w) continue;
        for (int y = y0; y < h; y += dy) {
            raw.push_back(0); // filter: none
            for (int x = x0; x < w; x += dx)
                raw.insert(raw.end(), rgba.begin() + (y * w + x) * 4, rgba.begin() + (y * w + x) * 4 + 4);
        }
    }
    // With `idat` given, the header still claims w x h while the supplied stream decides what
    // really inflates; the pixels gathered in `raw` are then not used. This is how a PNG is built
    // whose data contradicts its size.
    chunk(out, "IDAT", idat ? *idat : zlibCompress(raw));
    chunk(out, "IEND", {});
    return out;
}

// A w x h test picture whose every pixel tells where it is.
Bytes picture(int w, int h) {
    Bytes rgba;
    // Red follows x and green follows y, so swapped axes or shifted rows show up in a comparison.
    // The casts wrap: x 7 gives 280, stored as 24. Alpha falls by one per step in either
    // direction, so it stays close to opaque in small pictures.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rgba.insert(rgba.end(), {uint8_t(x * 40), uint8_t(y * 40), 200, uint8_t(255 - x - y)});
    return rgba;
}

// An RGBA TIFF with unassociated alpha, as older particle files embed.
Bytes tiff(const ScratchDir& dir, int w, int h, const Bytes& rgba) {
    // The file name is fixed, so a second call with the same directory overwrites the first file.
    // That does no harm to earlier results, because the bytes are returned as a copy.
    const auto path = dir / "t.tiff";
    TIFF* t = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
    // RGB accounts for three samples; the fourth is explained by the EXTRASAMPLES tag further
    // down, which marks it as alpha that has not been multiplied into the colours.
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The whole picture goes into one strip.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
    uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    // Rows lie back to back in `rgba`, w * 4 bytes each, so row 2 of a picture 4 wide starts at
    // byte 32. The const_cast is there because libtiff takes a non-const buffer.
    for (int y = 0; y < h; ++y)
        TIFFWriteScanline(t, const_cast<uint8_t*>(rgba.data() + y * w * 4), uint32_t(y), 0);
    // Closing flushes the pixel data and writes the tag directory. The file must be read back
    // after this, or it would be incomplete.
    TIFFClose(t);
    const std::string s = enginetest::readFile(path);
    return Bytes(s.begin(), s.end());
}

// The same TIFF claiming another width: the directory entry is rewritten in place.
Bytes withTiffWidth(Bytes t, uint32_t width) {
    // Reads two bytes, low byte first. The whole rewrite relies on the TIFF being little-endian,
    // which holds when libtiff writes it on a little-endian machine, as it uses the host's byte
    // order by default.
    auto le16 = [&](size_t at) { return uint32_t(t[at]) | uint32_t(t[at + 1]) << 8; };
    // Bytes 4 to 7 of a TIFF header hold the offset of the first directory, put together here from
    // two 16-bit halves.
    const size_t ifd = le16(4) | le16(6) << 16;
    // The directory starts with a two-byte entry count, followed by entries of 12 bytes: tag (2),
    // type (2), count (4), value (4). Entry 1 is thus at ifd + 14, with its type at + 2 and its
    // value at + 8 from there.
    for (size_t i = 0, n = le16(ifd); i < n; ++i) {
        const size_t e = ifd + 2 + i * 12;
        if (le16(e) != TIFFTAG_IMAGEWIDTH) continue;
        // The type has to become a 32-bit one, since a width such as 100000 does not fit a 16-bit
        // SHORT. The value is then stored low byte first, a0 86 01 00, and the entry's count stays
        // as it was.
        t[e + 2] = 4, t[e + 3] = 0; // LONG
        for (int b = 0; b < 4; ++b)
            t[e + 8 + b] = uint8_t(width >> (8 * b));
    }
    return t;
}

std::string base64(const Bytes& b) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Three bytes make 24 bits, cut into four digits of 6 bits. Bytes past the end count as zero
    // and their digits become '='. The last two bytes of "hello" give 0x6c6f00, digits 27, 6 and
    // 60, hence "bG8=".
    for (size_t i = 0; i < b.size(); i += 3) {
        uint32_t v = uint32_t(b[i]) << 16 | (i + 1 < b.size() ? uint32_t(b[i + 1]) << 8 : 0) |
                     (i + 2 < b.size() ? b[i + 2] : 0);
        out += abc[v >> 18 & 63];
        out += abc[v >> 12 & 63];
        out += i + 1 < b.size() ? abc[v >> 6 & 63] : '=';
        out += i + 2 < b.size() ? abc[v & 63] : '=';
    }
    return out;
}

// Swaps the first occurrence of `what`. If it is absent, the test is marked as failed but goes on
// with the text unchanged; the second check is needed because EXPECT does not return, and
// replacing at npos would throw.
std::string replaced(std::string text, const std::string& what, const std::string& with) {
    const size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

// A plist with the header real packs carry and the given raw key/value entries.
std::string plist(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                    "<plist version=\"1.0\">\n<dict>\n";
    // Values are pasted in as raw XML without escaping, so a row can supply an element of the
    // wrong type or broken text. Entries keep their order and repeated keys survive, which the
    // repeated-key case depends on.
    for (auto& [k, v] : entries)
        s += "\t<key>" + k + "</key>\n\t" + v + "\n";
    return s + "</dict>\n</plist>\n";
}

// As a designer tool exports a gravity effect: every number a <real>, a few <integer>s, keys the
// engine does not use, and the texture both named and embedded (gzip PNG).
const char* const kDesignerGravity = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>absolutePosition</key>
	<false/>
	<key>angle</key>
	<real>90</real>
	<key>angleVariance</key>
	<real>35</real>
	<key>blendAdditive</key>
	<true/>
	<key>blendFuncDestination</key>
	<integer>1</integer>
	<key>blendFuncSource</key>
	<integer>770</integer>
	<key>configName</key>
	<string>notes burst</string>
	<key>duration</key>
	<real>-1</real>
	<key>emitterType</key>
	<real>0.0</real>
	<key>finishColorAlpha</key>
	<real>0.0</real>
	<key>finishColorBlue</key>
	<real>0.2</real>
	<key>finishColorGreen</key>
	<real>0.6</real>
	<key>finishColorRed</key>
	<real>1</real>
	<key>finishColorVarianceAlpha</key>
	<real>0.0</real>
	<key>finishColorVarianceBlue</key>
	<real>0.0</real>
	<key>finishColorVarianceGreen</key>
	<real>0.0</real>
	<key>finishColorVarianceRed</key>
	<real>0.0</real>
	<key>finishParticleSize</key>
	<real>12</real>
	<key>finishParticleSizeVariance</key>
	<real>4</real>
	<key>gravityx</key>
	<real>0.0</real>
	<key>gravityy</key>
	<real>-300</real>
	<key>maxParticles</key>
	<real>40</real>
	<key>maxRadius</key>
	<real>100</real>
	<key>maxRadiusVariance</key>
	<real>0.0</real>
	<key>minRadius</key>
	<real>0.0</real>
	<key>particleLifespan</key>
	<real>1.2</real>
	<key>particleLifespanVariance</key>
	<real>0.4</real>
	<key>positionType</key>
	<integer>0</integer>
	<key>radialAccelVariance</key>
	<real>0.0</real>
	<key>radialAcceleration</key>
	<real>-20</real>
	<key>rotatePerSecond</key>
	<real>0.0</real>
	<key>rotatePerSecondVariance</key>
	<real>0.0</real>
	<key>rotationEnd</key>
	<real>180</real>
	<key>rotationEndVariance</key>
	<real>0.0</real>
	<key>rotationStart</key>
	<real>0.0</real>
	<key>rotationStartVariance</key>
	<real>45</real>
	<key>sourcePositionVariancex</key>
	<real>10</real>
	<key>sourcePositionVariancey</key>
	<real>5</real>
	<key>sourcePositionx</key>
	<real>160</real>
	<key>sourcePositiony</key>
	<real>240.5</real>
	<key>speed</key>
	<real>220</real>
	<key>speedVariance</key>
	<real>60</real>
	<key>startColorAlpha</key>
	<real>1</real>
	<key>startColorBlue</key>
	<real>0.5</real>
	<key>startColorGreen</key>
	<real>0.8</real>
	<key>startColorRed</key>
	<real>0.9</real>
	<key>startColorVarianceAlpha</key>
	<real>0.0</real>
	<key>startColorVarianceBlue</key>
	<real>0.1</real>
	<key>startColorVarianceGreen</key>
	<real>0.1</real>
	<key>startColorVarianceRed</key>
	<real>0.1</real>
	<key>startParticleSize</key>
	<real>32</real>
	<key>startParticleSizeVariance</key>
	<real>8</real>
	<key>tangentialAccelVariance</key>
	<real>0.0</real>
	<key>tangentialAcceleration</key>
	<real>15</real>
	<key>textureFileName</key>
	<string>note_star.png</string>
	<key>textureImageData</key>
	<string>@TEXTURE@</string>
	<key>yCoordFlipped</key>
	<integer>1</integer>
</dict>
</plist>
)";

// An older radius effect: integers where others write reals, blend functions as reals, a gzip TIFF.
const char* const kOldRadius = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>emitterType</key>
	<integer>1</integer>
	<key>maxParticles</key>
	<integer>120</integer>
	<key>duration</key>
	<integer>2</integer>
	<key>particleLifespan</key>
	<integer>2</integer>
	<key>angle</key>
	<integer>0</integer>
	<key>angleVariance</key>
	<integer>360</integer>
	<key>maxRadius</key>
	<integer>150</integer>
	<key>maxRadiusVariance</key>
	<real>20.5</real>
	<key>minRadius</key>
	<integer>10</integer>
	<key>rotatePerSecond</key>
	<integer>-90</integer>
	<key>rotatePerSecondVariance</key>
	<integer>10</integer>
	<key>blendFuncSource</key>
	<real>1</real>
	<key>blendFuncDestination</key>
	<real>771</real>
	<key>startParticleSize</key>
	<integer>20</integer>
	<key>textureFileName</key>
	<string>old_spark.tiff</string>
	<key>textureImageData</key>
	<string>
@TEXTURE@
	</string>
</dict>
</plist>
)";

// Wraps the text of a base64 string at 64 columns, as some exporters do.
std::string wrapped(const std::string& b64) {
    // substr shortens the last piece by itself, and that piece gets a newline too: 130 characters
    // become lines of 64, 64 and 2. The decoder has to skip these breaks.
    std::string out;
    for (size_t i = 0; i < b64.size(); i += 64)
        out += b64.substr(i, 64) + "\n";
    return out;
}

// ---- the embedded texture ----------------------------------------------------------------------------

TEST(ParticleTexture, Base64DecodesAndRefusesStrayText) {
    struct Row {
        const char* text;
        bool ok;
        const char* bytes;
    };
    // Padding may be left out: seven digits carry 42 bits, enough for the five bytes of "hello".
    // Padding that is present must fit the length and end the text. Five digits are refused
    // because the fifth alone brings 6 bits, less than a byte.
    const Row rows[] = {
        {"aGVsbG8=", true, "hello"},        {"aGVsbG8", true, "hello"},
        {"aGVs\n bG8=\r\n", true, "hello"}, {"", true, ""},
        {"aGVsbG8==", false, ""},           {"aGV*bG8=", false, ""},
        {"aGVsbG8=aGVs", false, ""},        {"aGVsb", false, ""},
        {"aGVsbG8===", false, ""},          {"=aGVs", false, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        Bytes out;
        ASSERT_EQ(eng::decodeBase64(r.text, out, 100), r.ok);
        if (r.ok) {
            EXPECT_EQ(std::string(out.begin(), out.end()), r.bytes);
        }
    }
    Bytes out;
    // The cap is inclusive: the five decoded bytes pass with a cap of 5 and are refused with 4.
    EXPECT_TRUE(eng::decodeBase64("aGVsbG8=", out, 5));
    EXPECT_FALSE(eng::decodeBase64("aGVsbG8=", out, 4)); // the cap holds
}

TEST(ParticleTexture, InflatesGzipAndZlibUpToTheCap) {
    // 8 x 8 pixels of 4 bytes, so 256 bytes to get back. A cap of 256 must succeed and one of 255
    // must fail, with the size limit given as the reason.
    const Bytes raw = picture(8, 8);
    for (bool gzip : {true, false}) {
        SCOPED_TRACE(gzip ? "gzip" : "zlib");
        const Bytes packed = deflateStream(raw, gzip);
        EXPECT_TRUE(eng::isGzipOrZlib(packed));
        Bytes out;
        ASSERT_TRUE(eng::inflateCapped(packed, out, raw.size()));
        EXPECT_EQ(out, raw);
        std::string why;
        EXPECT_FALSE(eng::inflateCapped(packed, out, raw.size() - 1, &why));
        EXPECT_NE(why.find("size limit"), std::string::npos) << why;
        // Six bytes are missing from the end. A gzip trailer has 8 bytes, so the cut falls inside
        // it; a zlib trailer has 4, so two bytes of compressed data go as well. The cap of 1 MiB
        // is far above 256 bytes, so it cannot be what refuses the stream.
        EXPECT_FALSE(eng::inflateCapped(Bytes(packed.begin(), packed.end() - 6), out, 1 << 20, &why));
        EXPECT_NE(why.find("truncated"), std::string::npos) << why;
        Bytes corrupt = packed;
        // Damage in the middle may surface as an invalid code or as a wrong checksum at the end,
        // depending on where it lands, so the failure is checked without asking for a particular
        // reason.
        corrupt[corrupt.size() / 2] ^= 0xff;
        corrupt[corrupt.size() / 2 + 1] ^= 0x55;
        EXPECT_FALSE(eng::inflateCapped(corrupt, out, 1 << 20, &why));
    }
}

TEST(ParticleTexture, DecodesPngPixelsPlainAndInterlaced) {
    // Neither side is a multiple of 8, so the interlaced run has an empty pass and several partial
    // ones. PNG is lossless, so the pixels are compared exactly.
    const Bytes rgba = picture(5, 3);
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced);
        auto decoded = eng::decodeImage(png(5, 3, rgba, interlaced));
        ASSERT_TRUE(decoded.image) << decoded.error;
        EXPECT_EQ(decoded.image->width, 5);
        EXPECT_EQ(decoded.image->height, 3);
        EXPECT_EQ(decoded.image->rgba, rgba);
    }
}

TEST(ParticleTexture, DecodesTiffToStraightAlpha) {
    ScratchDir dir;
    // Four pixels with alpha 128, 255, 0 and 64. The fully transparent one is black, since any
    // other colour there could not be recovered once it had been multiplied by alpha.
    const Bytes rgba = {200, 100, 50, 128, 10, 20, 30, 255, 0, 0, 0, 0, 255, 255, 255, 64};
    auto decoded = eng::decodeImage(tiff(dir, 2, 2, rgba));
    ASSERT_TRUE(decoded.image) << decoded.error;
    // The sizes must match before the loop below indexes both buffers, so this check ends the test
    // when it fails.
    ASSERT_EQ(decoded.image->rgba.size(), rgba.size());
    EXPECT_EQ(decoded.image->width, 2);
    // A tolerance of 2 leaves room for a decoder that goes through premultiplied alpha: 200 at
    // alpha 128 becomes 100, and dividing back gives 199.
    for (size_t i = 0; i < rgba.size(); ++i)
        EXPECT_NEAR(decoded.image->rgba[i], rgba[i], 2) << i;
}

TEST(ParticleTexture, EmbeddedDataInEveryEncodingFilesUse) {
    ScratchDir dir;
    const Bytes rgba = picture(4, 4);
    const Bytes asPng = png(4, 4, rgba);
    const Bytes asTiff = tiff(dir, 4, 4, rgba);
    // The same picture in four wrappings, so the decoder has to tell from the bytes which layers
    // to undo. The TIFF row is also broken into lines, which covers base64 with newlines inside.
    const std::pair<const char*, std::string> rows[] = {
        {"gzip png", base64(deflateStream(asPng, true))},
        {"zlib png", base64(deflateStream(asPng, false))},
        {"plain png", base64(asPng)},
        {"gzip tiff", wrapped(base64(deflateStream(asTiff, true)))},
    };
    for (auto& [name, text] : rows) {
        SCOPED_TRACE(name);
        auto decoded = eng::decodeEmbeddedTexture(text);
        ASSERT_TRUE(decoded.image) << decoded.error;
        EXPECT_EQ(decoded.image->width, 4);
        EXPECT_EQ(decoded.image->height, 4);
        ASSERT_EQ(decoded.image->rgba.size(), rgba.size());
        for (size_t i = 0; i < rgba.size(); ++i)
            ASSERT_NEAR(decoded.image->rgba[i], rgba[i], 2) << i;
    }
}

// ---- files as packs write them ----------------------------------------------------------------------

TEST(ParticleReader, ReadsADesignerGravityFile) {
    // The template holds the marker @TEXTURE@ in place of image data, so it has to be filled in
    // before parsing.
    const Bytes rgba = picture(4, 4);
    const std::string text =
        replaced(kDesignerGravity, "@TEXTURE@", base64(deflateStream(png(4, 4, rgba), true)));
    auto parsed = eng::parseParticleConfig(text);
    // The test must stop here on failure, because the next line dereferences the config.
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const eng::ParticleConfig& c = *parsed.config;
    EXPECT_EQ(c.mode, eng::EmitterMode::Gravity);
    EXPECT_EQ(c.maxParticles, 40);
    EXPECT_FLOAT_EQ(c.duration, -1);
    EXPECT_FLOAT_EQ(c.life, 1.2f);
    EXPECT_FLOAT_EQ(c.lifeVar, 0.4f);
    EXPECT_FLOAT_EQ(c.angle, 90);
    EXPECT_FLOAT_EQ(c.angleVar, 35);
    EXPECT_FLOAT_EQ(c.speed, 220);
    EXPECT_FLOAT_EQ(c.speedVar, 60);
    EXPECT_EQ(c.gravity, eng::Vec2(0, -300));
    EXPECT_FLOAT_EQ(c.radialAccel, -20);
    EXPECT_FLOAT_EQ(c.tangentialAccel, 15);
    EXPECT_EQ(c.sourcePosition, eng::Vec2(160, 240.5f));
    EXPECT_EQ(c.sourcePositionVar, eng::Vec2(10, 5));
    EXPECT_FLOAT_EQ(c.startSize, 32);
    EXPECT_FLOAT_EQ(c.startSizeVar, 8);
    EXPECT_FLOAT_EQ(c.finishSize, 12);
    EXPECT_FLOAT_EQ(c.finishSizeVar, 4);
    EXPECT_FLOAT_EQ(c.rotationStartVar, 45);
    EXPECT_FLOAT_EQ(c.rotationEnd, 180);
    EXPECT_EQ(c.startColor, (eng::Color4F{0.9f, 0.8f, 0.5f, 1}));
    EXPECT_EQ(c.startColorVar, (eng::Color4F{0.1f, 0.1f, 0.1f, 0}));
    EXPECT_EQ(c.finishColor, (eng::Color4F{1, 0.6f, 0.2f, 0}));
    EXPECT_EQ(c.blend, (eng::BlendFunc{eng::blend::kSrcAlpha, eng::blend::kOne}));
    EXPECT_EQ(c.textureFileName, "note_star.png");
    EXPECT_TRUE(c.texturePath.empty()); // no pack to look in: the embedded copy is used
    ASSERT_TRUE(c.textureImage);
    EXPECT_EQ(c.textureImage->rgba, rgba);
    // The rate is maxParticles over the mean life, 33.33 per second; the variance of 0.4 does not
    // enter into it.
    EXPECT_NEAR(c.emissionRate(), 40 / 1.2, 1e-4);

    // And it runs: after half a second a plausible cloud rises from the source and falls back.
    {
        eng::ParticleEmitter e(parsed.config);
        // Half a second at 33.33 per second gives 16.67 particles, and none has died yet, as the
        // shortest life is 1.2 - 0.4 = 0.8 s. The range of 15 to 17 below allows for rounding.
        for (int f = 0; f < 30; ++f)
            e.update(1.0f / 60);
        auto v = e.view();
        EXPECT_GE(v.count, 15u);
        EXPECT_LE(v.count, 17u);
        // The size limit of 40 is the largest start size, 32 + 8; sizes then run towards at most
        // 12 + 4 = 16, so no later moment can exceed it.
        for (size_t i = 0; i < v.count; ++i) {
            EXPECT_GT(v.y[i], -100.0f);
            EXPECT_LT(std::abs(v.x[i]), 200.0f);
            EXPECT_GE(v.size[i], 0.0f);
            EXPECT_LE(v.size[i], 40.0f);
        }
    }
}

TEST(ParticleReader, ReadsAnOldRadiusFileWithGzipTiff) {
    ScratchDir dir;
    const Bytes rgba = picture(3, 2);
    const std::string data = wrapped(base64(deflateStream(tiff(dir, 3, 2, rgba), true)));
    auto parsed = eng::parseParticleConfig(replaced(kOldRadius, "@TEXTURE@", data));
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const eng::ParticleConfig& c = *parsed.config;
    EXPECT_EQ(c.mode, eng::EmitterMode::Radius);
    EXPECT_EQ(c.maxParticles, 120);
    EXPECT_FLOAT_EQ(c.duration, 2);
    EXPECT_FLOAT_EQ(c.maxRadius, 150);
    EXPECT_FLOAT_EQ(c.maxRadiusVar, 20.5f);
    EXPECT_FLOAT_EQ(c.minRadius, 10);
    EXPECT_FLOAT_EQ(c.rotatePerSecond, -90);
    EXPECT_EQ(c.blend, (eng::BlendFunc{eng::blend::kOne, eng::blend::kOneMinusSrcAlpha}));
    // Keys left out take the defaults: white, opaque, the size and rotation held over the life.
    EXPECT_EQ(c.startColor, (eng::Color4F{1, 1, 1, 1}));
    // The finish colour is left out as well, so it follows the start colour, which is itself the
    // default here.
    EXPECT_EQ(c.finishColor, (eng::Color4F{1, 1, 1, 1}));
    EXPECT_FLOAT_EQ(c.finishSize, eng::kSameAsStart);
    ASSERT_TRUE(c.textureImage);
    EXPECT_EQ(c.textureImage->width, 3);
    EXPECT_EQ(c.textureImage->height, 2);

    eng::ParticleEmitter e(parsed.config);
    // 120 particles over a life of 2 s make 60 per second, so one second yields 60. The life has
    // no variance, so none can have died by then.
    for (int f = 0; f < 60; ++f)
        e.update(1.0f / 60);
    auto v = e.view();
    EXPECT_EQ(v.count, 60u);
    for (size_t i = 0; i < v.count; ++i) {
        // Positions are relative to the emitter's source, so the distance from (0, 0) is the
        // current radius. The oldest particles are halfway through their life: one that began at
        // 150 is near 80 on its way to 10.
        const float r = std::hypot(v.x[i], v.y[i]);
        EXPECT_GE(r, 10.0f - 1e-3f); // between min radius and max radius + variance
        EXPECT_LE(r, 170.5f + 1e-3f);
    }
}

TEST(ParticleReader, WhatFilesInTheWildVaryInStillLoads) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
        std::function<void(const eng::ParticleConfig&)> check;
    };
    // A new case needs its raw entries and a check of the resulting config. Among the rules fixed
    // here: a fractional maxParticles is cut, not rounded (12.9 gives 12), numbers may come as
    // strings with spaces around them, and unknown keys are skipped whatever type they hold.
    const std::vector<Row> rows = {
        {"maxParticles as real",
         {{"maxParticles", "<real>50.0</real>"}},
         [](auto& c) { EXPECT_EQ(c.maxParticles, 50); }},
        {"maxParticles as integer",
         {{"maxParticles", "<integer>7</integer>"}},
         [](auto& c) { EXPECT_EQ(c.maxParticles, 7); }},
        {"fractional maxParticles",
         {{"maxParticles", "<real>12.9</real>"}},
         [](auto& c) { EXPECT_EQ(c.maxParticles, 12); }},
        {"emitterType as real",
         {{"emitterType", "<real>1.0</real>"}},
         [](auto& c) { EXPECT_EQ(c.mode, eng::EmitterMode::Radius); }},
        {"blend as reals",
         {{"blendFuncSource", "<real>1</real>"}, {"blendFuncDestination", "<real>771.0</real>"}},
         [](auto& c) {
             EXPECT_EQ(c.blend, (eng::BlendFunc{1, 771}));
         }},
        {"number as string",
         {{"speed", "<string> 12.5 </string>"}},
         [](auto& c) { EXPECT_FLOAT_EQ(c.speed, 12.5f); }},
        {"signed and exponent",
         {{"gravityx", "<real>+1e2</real>"}, {"gravityy", "<real>-2.5E1</real>"}},
         [](auto& c) { EXPECT_EQ(c.gravity, eng::Vec2(100, -25)); }},
        {"whitespace around",
         {{"angle", "<real>\n\t 45 \n</real>"}},
         [](auto& c) { EXPECT_FLOAT_EQ(c.angle, 45); }},
        {"booleans and extra keys",
         {{"configName", "<string>x</string>"},
          {"positionType", "<integer>2</integer>"},
          {"yCoordFlipped", "<integer>-1</integer>"},
          {"blendAdditive", "<true/>"},
          {"absolutePosition", "<false/>"},
          {"someArray", "<array><real>1</real></array>"},
          {"someDict", "<dict><key>a</key><real>1</real></dict>"},
          {"maxParticles", "<integer>9</integer>"}},
         [](auto& c) { EXPECT_EQ(c.maxParticles, 9); }},
        {"lifespan 0 with variance",
         {{"particleLifespan", "<real>0</real>"}, {"particleLifespanVariance", "<real>0.6</real>"}},
         [](auto& c) {
             // A life of 0 would make the rate a division by zero; such a config counts as a burst
             // and reports a rate of 0, while the variance still spreads the lives.
             EXPECT_TRUE(c.isBurst());
             EXPECT_FLOAT_EQ(c.lifeVar, 0.6f);
             EXPECT_EQ(c.emissionRate(), 0.0);
         }},
        {"negative lifespan reads as 0",
         {{"particleLifespan", "<real>-3</real>"}},
         [](auto& c) { EXPECT_TRUE(c.isBurst()); }},
        {"empty texture data",
         {{"textureFileName", "<string>gone.png</string>"}, {"textureImageData", "<string></string>"}},
         [](auto& c) {
             // The name is kept even though nothing could be loaded, because parsing from text
             // alone has no pack to search.
             EXPECT_EQ(c.textureFileName, "gone.png");
             EXPECT_FALSE(c.hasTexture());
         }},
        {"embedded data as <data>",
         {{"textureImageData", "<data>" + base64(png(1, 1, picture(1, 1))) + "</data>"}},
         [](auto& c) { EXPECT_TRUE(c.textureImage); }},
        {"finish colour partly left out",
         {{"startColorRed", "<real>0.25</real>"}, {"finishColorGreen", "<real>0.5</real>"}},
         [](auto& c) {
             // The fallback works per channel: red is missing from the finish colour and copies
             // the start's 0.25, while green keeps the value it was given.
             EXPECT_FLOAT_EQ(c.finishColor.r, 0.25f);
             EXPECT_FLOAT_EQ(c.finishColor.g, 0.5f);
         }},
        {"repeated key: the last counts",
         {{"speed", "<real>1</real>"}, {"speed", "<real>2</real>"}},
         [](auto& c) { EXPECT_FLOAT_EQ(c.speed, 2); }},
        {"any duration below 0 is for ever",
         {{"duration", "<real>-5</real>"}},
         [](auto& c) { EXPECT_FLOAT_EQ(c.duration, -1); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto parsed = eng::parseParticleConfig(plist(r.entries));
        // A row that does not parse ends the whole test, so the rows after it are not run.
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        r.check(*parsed.config);
    }
}

TEST(ParticleReader, LeftOutKeysTakeTheDefaults) {
    // The dictionary is accepted with or without the surrounding <plist> element, and an empty one
    // is a valid effect made of defaults.
    for (const char* text : {"<plist><dict/></plist>", "<dict></dict>"}) {
        SCOPED_TRACE(text);
        auto parsed = eng::parseParticleConfig(text);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        const eng::ParticleConfig& c = *parsed.config;
        EXPECT_EQ(c.maxParticles, 100);
        EXPECT_EQ(c.mode, eng::EmitterMode::Gravity);
        EXPECT_FLOAT_EQ(c.duration, -1);
        EXPECT_FLOAT_EQ(c.life, 1);
        EXPECT_FLOAT_EQ(c.startSize, 32);
        EXPECT_FLOAT_EQ(c.finishSize, eng::kSameAsStart);
        EXPECT_EQ(c.startColor, (eng::Color4F{1, 1, 1, 1}));
        EXPECT_EQ(c.gravity, eng::Vec2(0, 0));
        EXPECT_EQ(c.blend, (eng::BlendFunc{eng::blend::kSrcAlpha, eng::blend::kOneMinusSrcAlpha}));
        EXPECT_FALSE(c.hasTexture());
    }
}

// ---- malformed and hostile input ----------------------------------------------------------------------

TEST(ParticleReader, MalformedAndHostileInputIsRefusedWithAReason) {
    ScratchDir dir;
    const Bytes pixel = picture(1, 1);
    auto data = [](const Bytes& b) {
        return std::vector<std::pair<std::string, std::string>>{
            {"textureImageData", "<string>" + base64(b) + "</string>"}};
    };
    // A 16 x 16 PNG whose image data inflates to 8 MiB instead of 16 * 65 bytes.
    const Bytes bombData = deflateStream({}, false, size_t{8} << 20);
    // The header says 16 x 16, so a check of the dimensions passes. Repeated zeros pack tightly,
    // so the gzip layer put around it later also stays under its cap, and the refusal has to come
    // from inflating the image data itself.
    const Bytes pngBomb = png(16, 16, picture(16, 16), false, &bombData);
    std::string deep;
    // 300 dictionaries inside one another, each properly closed below, so the depth is what the
    // parser has to object to.
    for (int i = 0; i < 300; ++i)
        deep += "<dict><key>a</key>";
    deep += "<real>1</real>";
    for (int i = 0; i < 300; ++i)
        deep += "</dict>";
    struct Row {
        const char* name;
        std::string text;
        const char* reason;
    };
    // `reason` is a piece of the expected message, so a row fails when its input is refused for
    // some other cause. The two large speeds differ: 1e39 fits a double but exceeds a float, whose
    // limit is about 3.4e38, while 1e400 is beyond a double too.
    const std::vector<Row> rows = {
        {"empty", "", "XML"},
        {"not XML", "maxParticles = 10", "XML"},
        {"truncated", plist({{"maxParticles", "<real>10</real>"}}).substr(0, 200), "XML"},
        {"mismatched tags", "<plist><dict><key>a</key><real>1</integer></dict></plist>", "XML"},
        {"nested too deep", "<plist>" + deep + "</plist>", "XML"},
        {"top is an array", "<plist><array><real>1</real></array></plist>", "top"},
        {"top is not a plist", "<html><body/></html>", "top"},
        {"key without value", "<plist><dict><key>maxParticles</key></dict></plist>", "no value"},
        {"two keys in a row", "<plist><dict><key>angle</key><key>speed</key><real>1</real></dict></plist>",
         "no value"},
        {"value without key", "<plist><dict><real>1</real></dict></plist>", "without a <key>"},
        {"number is a dict", plist({{"maxParticles", "<dict/>"}}), "maxParticles holds a <dict>"},
        {"number is an array", plist({{"angle", "<array/>"}}), "angle holds a <array>"},
        {"number is text", plist({{"speed", "<string>fast</string>"}}),
         "speed \"fast\" is not a finite number"},
        {"number is empty", plist({{"speed", "<real/>"}}), "not a finite number"},
        {"number with junk", plist({{"speed", "<real>12abc</real>"}}), "not a finite number"},
        {"nan", plist({{"gravityy", "<real>nan</real>"}}), "not a finite number"},
        {"infinity", plist({{"gravityy", "<real>inf</real>"}}), "not a finite number"},
        {"beyond a float", plist({{"speed", "<real>1e39</real>"}}), "not a finite number"},
        {"beyond a double", plist({{"speed", "<real>1e400</real>"}}), "not a finite number"},
        {"huge maxParticles", plist({{"maxParticles", "<integer>100000000</integer>"}}),
         "maxParticles 1e+08 is outside 0..10000"},
        {"maxParticles just over", plist({{"maxParticles", "<integer>10001</integer>"}}), "outside"},
        {"negative maxParticles", plist({{"maxParticles", "<integer>-1</integer>"}}), "outside"},
        {"unknown emitterType", plist({{"emitterType", "<integer>2</integer>"}}), "emitterType 2"},
        {"fractional emitterType", plist({{"emitterType", "<real>0.5</real>"}}), "emitterType"},
        {"unknown blend factor", plist({{"blendFuncSource", "<integer>12345</integer>"}}),
         "blendFuncSource 12345 is not a GL blend factor"},
        {"texture name is a number", plist({{"textureFileName", "<real>3</real>"}}),
         "textureFileName holds a <real>"},
        {"bad base64", plist({{"textureImageData", "<string>H4sI!!not base64</string>"}}), "base64"},
        {"not an image", plist(data(Bytes{'h', 'e', 'l', 'l', 'o'})), "neither a PNG nor a TIFF"},
        {"gzip of text", plist(data(deflateStream(Bytes{'h', 'i'}, true))), "neither PNG nor TIFF"},
        {"truncated gzip", plist(data([&] {
             // Half of the stream is dropped, trailer included, so the inflater runs out of input
             // before the end marker.
             Bytes g = deflateStream(png(1, 1, pixel), true);
             g.resize(g.size() / 2);
             return g;
         }())),
         "truncated"},
        {"gzip bomb", plist(data(deflateStream({}, true, size_t{40} << 20))), "size limit"},
        {"PNG too large", plist(data([&] {
             // The width sits at bytes 16 to 19, after the 8-byte signature, the chunk length and
             // the type; 00 01 86 a0 is 100000. The chunk's checksum is not updated, so the
             // expected message also requires the size to be judged whether or not the checksum
             // fits.
             Bytes p = png(1, 1, pixel);
             p[16] = 0, p[17] = 1, p[18] = 0x86, p[19] = 0xa0;
             return p;
         }())),
         "100000x1 is outside"},
        {"PNG bomb", plist(data(deflateStream(pngBomb, true))), "inflates past"},
        {"PNG truncated", plist(data([&] {
             // The last 30 bytes cover the 12 of IEND, the 4 of the IDAT checksum and 14 of the
             // compressed data, so the IDAT length points past the end of the file.
             Bytes p = png(8, 8, picture(8, 8));
             p.resize(p.size() - 30);
             return p;
         }())),
         "PNG"},
        {"PNG without header", plist(data(Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0,
                                                0,    0,   'I', 'E', 'N',  'D',  0,    0,    0, 0})),
         "header"},
        {"TIFF too large", plist(data(deflateStream(withTiffWidth(tiff(dir, 1, 1, pixel), 100000), true))),
         "100000x1 is outside"},
        {"TIFF truncated", plist(data([&] {
             // Twelve bytes keep the 8-byte header and four more, too few for a directory with
             // even one entry, so the offset in the header leads nowhere useful.
             Bytes t = tiff(dir, 4, 4, picture(4, 4));
             t.resize(12);
             return t;
         }())),
         "TIFF"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto parsed = eng::parseParticleConfig(r.text);
        EXPECT_FALSE(parsed.ok());
        // The whole message is printed on a mismatch, which shows what the reader objected to
        // instead.
        EXPECT_NE(parsed.error.find(r.reason), std::string::npos) << parsed.error;
    }
}

// ---- through the asset resolver ----------------------------------------------------------------------

class ParticleLoaderTest : public ::testing::Test {
  protected:
    // The resolver and the config cache are shared by the whole process. The root is saved and
    // pointed at this test's own directory, and both caches are emptied, since several tests reuse
    // names such as fx.plist and would otherwise get a config parsed earlier.
    void SetUp() override {
        m_oldRoot = eng::assets().root();
        eng::assets().setRoot(m_dir.path());
        eng::assets().clearMissing();
        eng::clearParticleConfigCache();
    }
    // Configs parsed from the scratch directory and names noted as missing are dropped before the
    // old root returns, so later tests do not see them.
    void TearDown() override {
        eng::clearParticleConfigCache();
        eng::assets().clearMissing();
        eng::assets().setRoot(m_oldRoot);
    }
    bool reportedMissing(const std::string& name) const { return eng::assets().missing().count(name) != 0; }

    // gtest builds a new fixture object for each test, so each one starts with its own directory.
    ScratchDir m_dir;
    std::filesystem::path m_oldRoot;
};

TEST_F(ParticleLoaderTest, ThePacksTextureFileWinsAndTheEmbeddedDataIsNotDecoded) {
    // A real PNG, although the checks below ask just for its path: loading a config resolves the
    // texture file and leaves `textureImage` null.
    const Bytes pixels = png(2, 2, picture(2, 2));
    m_dir.write("star.png", std::string(pixels.begin(), pixels.end()));
    // Data that would not decode: it must not be looked at.
    m_dir.write("fx.plist", plist({{"textureFileName", "<string>star.png</string>"},
                                   {"textureImageData", "<string>not base64 at all!</string>"}}));
    auto c = eng::loadParticleConfig("fx.plist");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->texturePath, m_dir / "star.png");
    EXPECT_EQ(c->textureImage, nullptr);
    EXPECT_FALSE(reportedMissing("star.png"));
}

TEST_F(ParticleLoaderTest, TheTextureIsLookedForNextToThePlistFirst) {
    // Three letters of text stand in for the images, which is enough because these checks depend
    // on which path is chosen and not on pixels.
    m_dir.write("fx/spark.png", "png");
    m_dir.write("spark.png", "png");
    m_dir.write("fx/burst.plist", plist({{"textureFileName", "<string>spark.png</string>"}}));
    m_dir.write("top.plist", plist({{"textureFileName", "<string>spark.png</string>"}}));
    auto nested = eng::loadParticleConfig("fx/burst.plist");
    auto top = eng::loadParticleConfig("top.plist");
    ASSERT_TRUE(nested && top);
    // Both plists name the same file. The one in fx gets its neighbour, although the root holds a
    // file of that name too; the one at the top gets the root's.
    EXPECT_EQ(nested->texturePath, m_dir / "fx/spark.png");
    EXPECT_EQ(top->texturePath, m_dir / "spark.png");
}

TEST_F(ParticleLoaderTest, ATextureThePackLacksFallsBackToTheEmbeddedData) {
    const Bytes rgba = picture(2, 2);
    m_dir.write("fx.plist",
                plist({{"textureFileName", "<string>not_in_pack.png</string>"},
                       {"textureImageData",
                        "<string>" + base64(deflateStream(png(2, 2, rgba), false)) + "</string>"}}));
    auto c = eng::loadParticleConfig("fx.plist");
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->texturePath.empty());
    ASSERT_TRUE(c->textureImage);
    EXPECT_EQ(c->textureImage->rgba, rgba);
    // A name counts as missing when neither the pack nor the plist can supply the texture.
    EXPECT_FALSE(reportedMissing("not_in_pack.png")); // the embedded copy stands in
}

TEST_F(ParticleLoaderTest, ATextureNeitherInThePackNorEmbeddedIsReportedMissing) {
    m_dir.write("fx.plist", plist({{"textureFileName", "<string>lost.png</string>"}}));
    auto c = eng::loadParticleConfig("fx.plist");
    ASSERT_TRUE(c); // the effect still runs, untextured
    EXPECT_FALSE(c->hasTexture());
    EXPECT_TRUE(reportedMissing("lost.png"));
}

TEST_F(ParticleLoaderTest, ATextureNameLeavingThePackIsNotFollowed) {
    // A file of that name does exist in the root. Seen from fx, the two steps up lead outside the
    // root, so the path must stay empty: the resolver may neither follow the name nor fall back to
    // the bare file name.
    m_dir.write("secret.png", "png");
    m_dir.write("fx/fx.plist", plist({{"textureFileName", "<string>../../secret.png</string>"}}));
    auto c = eng::loadParticleConfig("fx/fx.plist");
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->texturePath.empty());
}

TEST_F(ParticleLoaderTest, EachFileIsParsedOnceAndShared) {
    m_dir.write("notes_1.plist", plist({{"maxParticles", "<integer>5</integer>"}}));
    auto a = eng::loadParticleConfig("notes_1.plist");
    // Rewriting the file does not matter any more: the parsed emitter is kept.
    m_dir.write("notes_1.plist", plist({{"maxParticles", "<integer>6</integer>"}}));
    auto b = eng::loadParticleConfig("notes_1.plist");
    ASSERT_TRUE(a);
    // This compares the pointers, so both calls must return the very same object and not two equal
    // ones.
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->maxParticles, 5);
}

TEST_F(ParticleLoaderTest, AnUnusableFileIsLoggedOnceAndReportedMissing) {
    m_dir.write("broken.plist", plist({{"maxParticles", "<integer>99999999</integer>"}}));
    LogCapture log;
    EXPECT_EQ(eng::loadParticleConfig("broken.plist"), nullptr);
    // The second call has to remember the failure: it returns null again without writing the
    // reason a second time.
    EXPECT_EQ(eng::loadParticleConfig("broken.plist"), nullptr);
    // Counts the lines that carry the parser's reason. The notice about the missing name is worded
    // differently and is not part of the count.
    int mentions = 0;
    for (auto& line : log.lines())
        if (line.find("particles: broken.plist: maxParticles") != std::string::npos) ++mentions;
    EXPECT_EQ(mentions, 1);
    EXPECT_TRUE(reportedMissing("broken.plist"));
}

TEST_F(ParticleLoaderTest, AMissingOrOversizedFileGivesNothing) {
    EXPECT_EQ(eng::loadParticleConfig("nowhere.plist"), nullptr);
    EXPECT_TRUE(reportedMissing("nowhere.plist"));

    const auto big = m_dir.write("big.plist", "<plist>");
    // Growing the file by resizing avoids writing that many bytes. One byte over the limit is the
    // smallest size that must be refused.
    std::filesystem::resize_file(big, eng::kMaxPlistBytes + 1);
    // Capturing starts after the lookup of nowhere.plist, so that file's notice is not among the
    // lines counted below.
    LogCapture log;
    EXPECT_EQ(eng::loadParticleConfig("big.plist"), nullptr);
    // The count must hold before the first line is indexed, so the test ends here if it does not.
    ASSERT_EQ(log.count(), 2u); // the reason, then the missing notice
    EXPECT_NE(log.lines()[0].find("over the limit"), std::string::npos) << log.lines()[0];
}

} // namespace
