/*
 * Finds PNG pictures stored as RCDATA in the program's own module, decodes them with DecodePng and
 * turns them into 32-bit DIB sections for AlphaBlend or image lists. The DPI variants map a 100 %
 * resource id to the id in the set drawn for the DPI's scale, falling back to the 100 % picture
 * when that resource is missing.
 */
#include "widgets/pictures.h"

#include <cstring>
#include <span>
#include <string>

#include "widgets/application.h"
#include "widgets/dpi.h"
#include "widgets/png_decoder.h"

namespace kwz::widgets {

Image LoadPngResource(int id) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  // A missing resource raises Exception naming the id; a failed load or lock raises a system
  // error; bad data raises EInvalidPicture from the decoder.
  if (!resource) throw Exception("Picture resource " + std::to_string(id) + " not found");
  HGLOBAL loaded = LoadResource(module, resource);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) ThrowSystemError("LoadResource");
  // The span covers exactly SizeofResource bytes, so the decoder's bounds checks stop at the
  // resource's end.
  return DecodePng(std::span(static_cast<const uint8_t*>(data), SizeofResource(module, resource)));
}

namespace {

bool HasPngResource(int id) {
  return FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */) != nullptr;
}

}  // namespace

Image LoadPngResourceForDpi(int id, int dpi) {
  const int scaled = PictureResourceAt(id, PictureScaleForDpi(dpi));
  // The fallback is chosen per picture, so pictures of one window may come from different sets.
  return LoadPngResource(HasPngResource(scaled) ? scaled : id);
}

ScopedGdiObject CreateAlphaBitmap(const Image& image) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = image.width;
  info.bmiHeader.biHeight = -image.height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  ScopedGdiObject bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap) ThrowSystemError("CreateDIBSection");
  const std::vector<uint8_t> bgra = ToPremultipliedBgra(image);
  // The copy fills the DIB's bits in the same top-down row order as the image's pixels.
  std::memcpy(bits, bgra.data(), bgra.size());
  return bitmap;
}

ScopedImageList CreateImageList(int size, std::initializer_list<int> pngResourceIds) {
  ScopedImageList list(ImageList_Create(size, size, ILC_COLOR32, static_cast<int>(pngResourceIds.size()), 0));
  if (!list) ThrowSystemError("ImageList_Create");
  for (int id : pngResourceIds) {
    ScopedGdiObject bitmap = CreateAlphaBitmap(LoadPngResource(id));
    ImageList_Add(list.get(), static_cast<HBITMAP>(bitmap.get()), nullptr);
  }
  return list;
}

ScopedImageList CreateImageListForDpi(int designSize, const std::vector<int>& pngResourceIds, int dpi, int* size) {
  int scale = PictureScaleForDpi(dpi);
  for (int id : pngResourceIds) {
    // One missing scaled picture drops the whole list to 100 %, because an image list holds
    // pictures of a single size.
    if (!HasPngResource(PictureResourceAt(id, scale))) scale = 100;
  }
  *size = designSize * scale / 100;
  // Multiplying before dividing keeps precision: design size 16 at a scale of 150 gives 16 * 150 /
  // 100 = 24.
  ScopedImageList list(ImageList_Create(*size, *size, ILC_COLOR32, static_cast<int>(pngResourceIds.size()), 0));
  if (!list) ThrowSystemError("ImageList_Create");
  for (int id : pngResourceIds) {
    ScopedGdiObject bitmap = CreateAlphaBitmap(LoadPngResource(PictureResourceAt(id, scale)));
    ImageList_Add(list.get(), static_cast<HBITMAP>(bitmap.get()), nullptr);
  }
  return list;
}

void DrawImage(HDC dc, const Image& image, int x, int y) {
  // An empty image returns here, so no bitmap is made for it.
  if (image.empty()) return;
  ScopedGdiObject bitmap = CreateAlphaBitmap(image);
  ScopedMemoryDc source(CreateCompatibleDC(dc));
  ScopedSelect select(source.get(), bitmap.get());
  // AC_SRC_ALPHA with constant alpha 255 blends by each pixel's own alpha, which AlphaBlend takes
  // premultiplied, as CreateAlphaBitmap stores it.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, image.width, image.height, source.get(), 0, 0, image.width, image.height, blend);
}

}  // namespace kwz::widgets
