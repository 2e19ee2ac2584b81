/*
 * Turns encoded image bytes into cairo surfaces and surfaces back into PNG bytes. The signature
 * picks a decoder, and each decoder checks the declared size against the same limits before it
 * allocates pixels, then releases its library state on every way out. The C libraries pull input
 * and push output through small callbacks over a std::string. libjpeg and libpng report errors by
 * long jump, so each function that calls them sets its own landing point first. The banded encoder
 * keeps one libpng stream open between calls: construct, add bands from top to bottom, then
 * finish.
 */
#include "platform/graphics/ImageDecoder.h"

#include <cairo.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// The length is passed explicitly and compared with memcmp, so bytes shorter than the signature
// simply do not match.
bool startsWith(const std::string& bytes, const char* signature, size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), signature, length) == 0;
}

// Both limits apply: 16384 x 1024 is exactly 16777216 pixels and passes, while 16384 x 1025 is
// refused although each side is within range. The product is taken in long long so that it cannot
// overflow where long has 32 bits.
bool acceptableSize(long width, long height) {
    return width > 0 && height > 0 && width <= ImageDecoder::kMaxDimension && height <= ImageDecoder::kMaxDimension &&
           static_cast<long long>(width) * height <= ImageDecoder::kMaxPixels;
}

// Drops the caller's reference and gives back null, so an error path can clean up and return in
// one statement.
cairo_surface_t* failed(cairo_surface_t* surface) {
    if (surface) cairo_surface_destroy(surface);
    return nullptr;
}

// Every decoded image is handed out as premultiplied ARGB32, whatever cairo chose for it.
cairo_surface_t* normalized(cairo_surface_t* surface) {
    // The argument's reference is taken over: it is either handed back unchanged or destroyed
    // here, so callers must not use their pointer afterwards.
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return failed(surface);
    if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32) return surface;
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // A failed creation of the target needs no check here: cairo's calls on an object in error do
    // nothing, and the status test after painting catches it.
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, surface, 0, 0);
    // SOURCE replaces the target's pixels, alpha included, instead of blending over them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    if (cairo_surface_status(argb) != CAIRO_STATUS_SUCCESS) return failed(argb);
    return argb;
}

// --- PNG (through cairo) ---

struct ByteReader {
    // Borrowed: the string must outlive the decoding that reads through it.
    const std::string* bytes;
    size_t position = 0;
};

cairo_status_t readBytes(void* closure, unsigned char* data, unsigned int length) {
    auto* reader = static_cast<ByteReader*>(closure);
    // All or nothing, because cairo expects exactly the length it asked for. The position never
    // passes the size, so the subtraction cannot wrap around.
    if (reader->bytes->size() - reader->position < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, reader->bytes->data() + reader->position, length);
    reader->position += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// --- JPEG (libjpeg) ---

struct JpegError {
    // Must stay the first member: libjpeg only knows the address of the manager, and jpegFail
    // casts that address back to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg's own error_exit ends the process, and a replacement must not return to the library, so
// it jumps back into decodeJpeg.
[[noreturn]] void jpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void jpegQuiet(j_common_ptr) {}

// --- GIF (giflib) ---

int readGif(GifFileType* gif, GifByteType* data, int length) {
    // Unlike readBytes, a short read is answered with the number of bytes left, down to 0 at the
    // end, and giflib takes the shortfall as its read error.
    auto* reader = static_cast<ByteReader*>(gif->UserData);
    size_t available = reader->bytes->size() - reader->position;
    size_t count = std::min(available, static_cast<size_t>(std::max(length, 0)));
    std::memcpy(data, reader->bytes->data() + reader->position, count);
    reader->position += count;
    return static_cast<int>(count);
}

}  // namespace

cairo_surface_t* ImageDecoder::decode(const std::string& bytes) {
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n", 8)) return decodePng(bytes);
    if (startsWith(bytes, "\xff\xd8\xff", 3)) return decodeJpeg(bytes);
    if (startsWith(bytes, "GIF87a", 6) || startsWith(bytes, "GIF89a", 6)) return decodeGif(bytes);
    return nullptr;
}

// Works on the fixed layout of a PNG's start: 8 signature bytes, a 4-byte chunk length, "IHDR" at
// 12, the width at 16 and the height at 20. The outputs are written only on success.
bool ImageDecoder::pngHeaderSize(const std::string& bytes, int& width, int& height) {
    if (bytes.size() < 24 || !startsWith(bytes, "\x89PNG\r\n\x1a\n", 8) || bytes.compare(12, 4, "IHDR") != 0)
        return false;
    // Each byte goes through unsigned char first, otherwise one of 0x80 or more could be
    // sign-extended and spoil the higher bits. The bytes 00 00 01 00 give 256.
    auto bigEndian = [&](size_t at) {
        return (static_cast<unsigned long>(static_cast<unsigned char>(bytes[at])) << 24) |
               (static_cast<unsigned long>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
               (static_cast<unsigned long>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
               static_cast<unsigned long>(static_cast<unsigned char>(bytes[at + 3]));
    };
    unsigned long w = bigEndian(16), h = bigEndian(20);
    // Compared while still unsigned: a value above 2^31 could turn negative in the cast to a
    // 32-bit long.
    if (w > static_cast<unsigned long>(kMaxDimension) || h > static_cast<unsigned long>(kMaxDimension) ||
        !acceptableSize(static_cast<long>(w), static_cast<long>(h)))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

cairo_surface_t* ImageDecoder::decodePng(const std::string& bytes) {
    // The header chunk comes first: refuse absurd sizes before anything is allocated for the pixels.
    int width = 0, height = 0;
    if (!pngHeaderSize(bytes, width, height)) return nullptr;
    ByteReader reader{&bytes};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readBytes, &reader);
    // On failure cairo returns a surface in an error state, not null, so the status is what tells.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return failed(surface);
    if (!acceptableSize(cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)))
        return failed(surface);
    return normalized(surface);
}

cairo_surface_t* ImageDecoder::decodeJpeg(const std::string& bytes) {
    // A little-endian ARGB32 pixel 0xAARRGGBB lies in memory as B, G, R, A, which is the order
    // libjpeg is asked to write below.
    static_assert(std::endian::native == std::endian::little, "BGRA output matches ARGB32 on little-endian only");
    jpeg_decompress_struct info;
    JpegError error;
    // Volatile because it is assigned after setjmp and read after the jump; an ordinary local
    // would have an indeterminate value there.
    cairo_surface_t* volatile surface = nullptr;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    error.manager.output_message = jpegQuiet;
    // libjpeg reports errors by long jump: nothing with a destructor lives between here and the jumps.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return failed(surface);
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !acceptableSize(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    // Set after the header is read, since reading it resets the output parameters to defaults. The
    // fourth byte is filled with 255, so the pixels are opaque and already count as premultiplied.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(info.output_width),
                                         static_cast<int>(info.output_height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        jpeg_destroy_decompress(&info);
        return failed(surface);
    }
    // cairo requires a flush before its pixels are touched directly, and mark_dirty once they have
    // been changed.
    cairo_surface_flush(surface);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    // jpeg_read_scanlines advances output_scanline itself, which moves the loop on. Rows are
    // decoded straight into the surface, spaced by cairo's stride and not by width * 4.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + static_cast<size_t>(info.output_scanline) * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    cairo_surface_mark_dirty(surface);
    return surface;
}

cairo_surface_t* ImageDecoder::decodeGif(const std::string& bytes) {
    ByteReader reader{&bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, readGif, &error);
    if (!gif) return nullptr;
    // Every return after a successful open has to call this. It also frees the colour maps, so it
    // must come after the last use of them.
    auto close = [&] {
        int closeError = 0;
        DGifCloseFile(gif, &closeError);
    };
    // The declared canvas is known once the header is read: an absurd one is refused before any frame is.
    if ((gif->SWidth > 0 || gif->SHeight > 0) && !acceptableSize(gif->SWidth, gif->SHeight)) {
        close();
        return nullptr;
    }
    // Only the first frame is shown, so only it is read, and its declared size is checked before its raster is
    // allocated: a frame may declare far more pixels than the canvas.
    GifImageDesc desc{};
    std::vector<GifByteType> raster;
    int transparent = NO_TRANSPARENT_COLOR;
    bool haveFrame = false;
    // Walks the records up to the first image. A break inside the switch leaves only the switch,
    // so errors clear `reading` to end the loop.
    for (bool reading = true; reading && !haveFrame;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) break;
        switch (type) {
            case EXTENSION_RECORD_TYPE: {
                int code = 0;
                GifByteType* block = nullptr;
                if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
                    reading = false;
                    break;
                }
                GraphicsControlBlock control;
                // The first byte of a block is its length, and a graphics control block needs 4
                // bytes after it. When it declares no transparent colour, TransparentColor is
                // NO_TRANSPARENT_COLOR, which matches no index.
                if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 &&
                    DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                    transparent = control.TransparentColor;
                // The remaining sub-blocks must be read up to the null that ends them, or the next
                // record would be looked for in the middle of this extension.
                while (block)
                    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
                        reading = false;
                        break;
                    }
                break;
            }
            case IMAGE_DESC_RECORD_TYPE: {
                if (DGifGetImageDesc(gif) == GIF_ERROR) {
                    reading = false;
                    break;
                }
                // A shallow copy: its ColorMap still belongs to `gif`, which therefore stays open
                // until the pixels are drawn.
                desc = gif->Image;
                if (desc.Width <= 0 || desc.Height <= 0 || !acceptableSize(desc.Width, desc.Height)) {
                    reading = false;
                    break;
                }
                // Lines that never arrive keep index 0 and are drawn in that colour, unless it is
                // the transparent one.
                raster.assign(static_cast<size_t>(desc.Width) * desc.Height, 0);
                haveFrame = true;
                // Lines in file order; an interlaced frame stores every 8th line, then the 4th, 2nd and odd ones.
                // A frame cut short keeps the lines that came.
                std::vector<int> order;
                // For a height of 10 the interlaced order is 0, 8, then 4, then 2, 6, then 1, 3,
                // 5, 7, 9.
                if (desc.Interlace) {
                    const int offsets[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
                    for (int pass = 0; pass < 4; ++pass)
                        for (int y = offsets[pass]; y < desc.Height; y += steps[pass]) order.push_back(y);
                } else {
                    for (int y = 0; y < desc.Height; ++y) order.push_back(y);
                }
                for (int y : order)
                    if (DGifGetLine(gif, &raster[static_cast<size_t>(y) * desc.Width], desc.Width) == GIF_ERROR) break;
                break;
            }
            default: reading = false; break;  // the end, or a record that cannot come before the first frame
        }
    }
    // The frame's own colours take precedence over the file's shared ones; with neither, the image
    // is refused.
    const ColorMapObject* colors = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    // A canvas declared as 0 x 0 takes the frame's size. One with a single zero side was already
    // refused above, so the two sources are not mixed.
    int width = gif->SWidth > 0 ? gif->SWidth : desc.Width;
    int height = gif->SHeight > 0 ? gif->SHeight : desc.Height;
    if (!haveFrame || !colors || !acceptableSize(width, height)) {
        close();
        return nullptr;
    }

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        close();
        return failed(surface);
    }
    cairo_surface_flush(surface);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    std::memset(pixels, 0, static_cast<size_t>(stride) * height);  // uncovered canvas stays transparent
    for (int y = 0; y < desc.Height; ++y) {
        int cy = desc.Top + y;
        if (cy < 0 || cy >= height) continue;
        auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(cy) * stride);
        for (int x = 0; x < desc.Width; ++x) {
            int cx = desc.Left + x;
            if (cx < 0 || cx >= width) continue;
            int index = raster[static_cast<size_t>(y) * desc.Width + x];
            // Indexes beyond the colour table are skipped like the transparent one, which keeps
            // the lookup within the table and leaves the pixel clear.
            if (index == transparent || index >= colors->ColorCount) continue;
            const GifColorType& c = colors->Colors[index];
            // Alpha is 255, so premultiplying changes nothing: red 255, green 128, blue 0 gives
            // 0xffff8000.
            row[cx] = 0xff000000u | (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | uint32_t(c.Blue);
        }
    }
    cairo_surface_mark_dirty(surface);
    close();
    return surface;
}

std::string ImageDecoder::encodePng(cairo_surface_t* surface) {
    std::string out;
    // Bytes already appended are dropped when writing fails, so a partial PNG is not returned.
    if (!surface || cairo_surface_write_to_png_stream(surface, appendBytes, &out) != CAIRO_STATUS_SUCCESS) return {};
    return out;
}

// --- Banded PNG encoding (libpng) ---

struct ImageDecoder::BandedPngEncoder::State {
    png_structp png = nullptr;
    png_infop info = nullptr;
    int width = 0, height = 0, rowsWritten = 0;
    bool failed = false;
    std::string out;
    std::vector<unsigned char> row;
};

namespace {
void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
void flushPngBytes(png_structp) {}
// libpng does not allow an error handler to return. The jump lands in whichever method last called
// setjmp, so that method must still be running.
void failPng(png_structp png, png_const_charp) { std::longjmp(png_jmpbuf(png), 1); }
void ignorePngWarning(png_structp, png_const_charp) {}
}  // namespace

ImageDecoder::BandedPngEncoder::BandedPngEncoder(int width, int height) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.width = width;
    s.height = height;
    if (!acceptableSize(width, height)) {
        s.failed = true;
        return;
    }
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failPng, ignorePngWarning);
    s.info = s.png ? png_create_info_struct(s.png) : nullptr;
    if (!s.info) {
        s.failed = true;
        return;
    }
    s.row.resize(static_cast<size_t>(width) * 4);
    // Covers only the calls in this constructor; addBand and finish each set the target again,
    // because jumping into a function that has returned is undefined.
    if (setjmp(png_jmpbuf(s.png))) {
        s.failed = true;
        return;
    }
    png_set_write_fn(s.png, &s.out, appendPngBytes, flushPngBytes);
    png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The signature and header chunks go into `out` here, before any row.
    png_write_info(s.png, s.info);
}

ImageDecoder::BandedPngEncoder::~BandedPngEncoder() {
    if (state_->png) png_destroy_write_struct(&state_->png, state_->info ? &state_->info : nullptr);
}

bool ImageDecoder::BandedPngEncoder::addBand(cairo_surface_t* band, int firstRow, int rows) {
    State& s = *state_;
    if (s.failed) return false;
    // A band that does not fit fails the whole encoding, not just this call: skipping its rows
    // would shift all that follow.
    if (!band || cairo_surface_get_type(band) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(band) != CAIRO_FORMAT_ARGB32 || cairo_image_surface_get_width(band) != s.width ||
        firstRow < 0 || firstRow > cairo_image_surface_get_height(band)) {
        s.failed = true;
        return false;
    }
    cairo_surface_flush(band);
    const int stride = cairo_image_surface_get_stride(band);
    const unsigned char* data = cairo_image_surface_get_data(band) + static_cast<size_t>(firstRow) * stride;
    const int available = cairo_image_surface_get_height(band) - firstRow;
    // Limited by what was asked, what the band holds and what the picture still lacks: with 90 of
    // 100 rows written, a 20-row band adds 10. A full picture gives 0 and still answers true.
    const int count = std::min(rows < 0 ? available : std::min(rows, available), s.height - s.rowsWritten);
    if (setjmp(png_jmpbuf(s.png))) {
        s.failed = true;
        return false;
    }
    for (int y = 0; y < count; ++y) {
        // Premultiplied native-endian ARGB to straight RGBA, rounded as the whole-picture encoder does.
        const auto* pixels = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        unsigned char* out = s.row.data();
        for (int x = 0; x < s.width; ++x, out += 4) {
            const uint32_t pixel = pixels[x];
            const uint32_t alpha = pixel >> 24;
            if (alpha == 0) {
                out[0] = out[1] = out[2] = out[3] = 0;
            } else {
                // Adding alpha / 2 rounds to nearest: red 64 at alpha 128 gives (16320 + 64) / 128
                // = 128. A premultiplied channel is at most its alpha, so the result stays within
                // 255. Alpha 0 is handled apart to avoid dividing by it.
                out[0] = static_cast<unsigned char>((((pixel >> 16) & 0xff) * 255 + alpha / 2) / alpha);
                out[1] = static_cast<unsigned char>((((pixel >> 8) & 0xff) * 255 + alpha / 2) / alpha);
                out[2] = static_cast<unsigned char>(((pixel & 0xff) * 255 + alpha / 2) / alpha);
                out[3] = static_cast<unsigned char>(alpha);
            }
        }
        png_write_row(s.png, s.row.data());
        ++s.rowsWritten;
    }
    return true;
}

std::string ImageDecoder::BandedPngEncoder::finish() {
    State& s = *state_;
    // A picture with rows missing is refused rather than ended early.
    if (s.failed || s.rowsWritten != s.height) return {};
    if (setjmp(png_jmpbuf(s.png))) return {};
    png_write_end(s.png, s.info);
    s.failed = true;  // nothing more can be added
    return std::move(s.out);
}

}  // namespace platform
