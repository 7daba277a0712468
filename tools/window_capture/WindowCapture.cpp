/*
 * Copies a rectangle of the screen through GDI into a 32-bit top-down DIB section. ScreenColours
 * turns one copy into COLORREF values. SaveWindowPng takes the window's screen rectangle and lets
 * SettledPixels repeat ScreenPixels until two copies in a row are equal. It then turns the
 * blue-first pixels into RGB rows, each led by a filter byte, deflates them with zlib, frames them
 * with Put32 and Chunk, and writes the PNG in one go.
 */
#include "tools/window_capture/WindowCapture.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// SettledPixels takes at most this many copies, counting the first one.
constexpr int kMostCopies = 20;

// Writes the value big-endian, the way PNG stores lengths and CRCs: 13 becomes 00 00 00 0D.
void Put32(std::vector<unsigned char>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<unsigned char>(value >> shift));
}

void Chunk(std::vector<unsigned char>& out, const char* type,
           const std::vector<unsigned char>& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  // The CRC covers the type and the data but not the length, so it starts after the four length
  // bytes.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  Put32(out, static_cast<std::uint32_t>(crc));
}

// The screen's pixels in `r` (32-bit, blue first, top-down rows); empty
// when they cannot be copied.
std::vector<unsigned char> ScreenPixels(const RECT& r) {
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return {};
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height asks for top-down rows, so byte 0 is the top-left pixel.
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::vector<unsigned char> pixels;
  if (bitmap) {
    // BitBlt into the memory DC lands in the DIB while the DIB is selected; the old object is put
    // back before the bitmap is deleted.
    HGDIOBJ old = SelectObject(memory, bitmap);
    if (BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY)) {
      // The bits are read directly, so GDI's batched drawing must be finished first.
      GdiFlush();
      const auto* first = static_cast<const unsigned char*>(bits);
      // 32-bit rows need no padding, so 3 by 2 pixels are exactly 24 bytes.
      pixels.assign(first, first + static_cast<std::size_t>(width) * height * 4);
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// A window's process hands its drawing to the screen in batches, the last
// one once it is idle again: the picture is the one two copies in a row
// agree on (a window that never settles gives its last copy).
std::vector<unsigned char> SettledPixels(const RECT& r) {
  std::vector<unsigned char> pixels = ScreenPixels(r);
  for (int copy = 1; copy < kMostCopies && !pixels.empty(); ++copy) {
    std::vector<unsigned char> again = ScreenPixels(r);
    // A copy equal to the previous one ends the loop; an empty copy ends it through the loop
    // condition.
    if (again == pixels) break;
    pixels = std::move(again);
  }
  return pixels;
}

}  // namespace

std::vector<COLORREF> ScreenColours(const RECT& r) {
  const std::vector<unsigned char> pixels = ScreenPixels(r);
  std::vector<COLORREF> colours;
  colours.reserve(pixels.size() / 4);
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    // Each pixel's bytes come blue, green, red and an unused fourth, so RGB takes indexes 2, 1, 0.
    colours.push_back(RGB(pixels[i + 2], pixels[i + 1], pixels[i]));
  }
  return colours;
}

bool SaveWindowPng(HWND window, const std::string& path) {
  RECT r{};
  if (!IsWindow(window) || !GetWindowRect(window, &r)) return false;
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return false;
  const std::vector<unsigned char> pixels = SettledPixels(r);
  if (pixels.empty()) return false;
  std::vector<unsigned char> raw;
  // Each row is one filter byte plus 3 bytes per pixel: 100 by 2 pixels need 2 × 301 = 602 bytes.
  raw.reserve(static_cast<std::size_t>(height) * (width * 3 + 1));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
      raw.push_back(p[2]);
      raw.push_back(p[1]);
      raw.push_back(p[0]);
    }
  }

  // compressBound gives the worst case, so one compress2 call is enough; compress2 writes the real
  // size back into packedSize.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<unsigned char> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) !=
      Z_OK) {
    return false;
  }
  packed.resize(packedSize);
  std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header;
  Put32(header, static_cast<std::uint32_t>(width));
  Put32(header, static_cast<std::uint32_t>(height));
  // The five bytes are bit depth 8, colour type 2 (RGB), then compression, filter and interlace
  // methods 0.
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", {});
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  // fclose runs even after a short write, and both must succeed.
  return std::fclose(file) == 0 && written;
}
