// EFI_HII_IMAGE_PROTOCOL functions over the image packages of the database.
#include <algorithm>
#include <cstring>

#include "platform/host/hii/hii_protocols.h"
#include "platform/host/hii/image_drawing.h"

namespace host::hii {
namespace {

// Images are looked up and added in the first image package of a list only; later ones are not
// consulted.
ImagePackage* FirstImagePackage(PackageListRecord& record) {
  for (auto& package : record.packages)
    if (auto* images = package->Images()) return images;
  return nullptr;
}

// Copies the pixels, so the caller's buffer is not needed afterwards. Callers run ValidInput
// first, because a null Bitmap is acceptable only when the image has no pixels.
ImageBitmap FromInput(const EFI_IMAGE_INPUT& image) {
  ImageBitmap bitmap{(image.Flags & EFI_IMAGE_TRANSPARENT) != 0, image.Width, image.Height, {}};
  bitmap.pixels.assign(image.Bitmap, image.Bitmap + static_cast<size_t>(image.Width) * image.Height);
  return bitmap;
}

bool ValidInput(const EFI_IMAGE_INPUT* image) {
  return image != nullptr && (image->Bitmap != nullptr || image->Width == 0 || image->Height == 0);
}

// The bitmap of an image: EFI_NOT_FOUND when absent, EFI_UNSUPPORTED for JPEG and PNG,
// which this platform has no decoder for.
EFI_STATUS FindBitmap(HiiServices& services, EFI_HII_HANDLE handle, EFI_IMAGE_ID id, const ImageBitmap** bitmap) {
  // An unknown handle, a list without an image package and an unused id all end as EFI_NOT_FOUND.
  // `*bitmap` is set only on success.
  PackageListRecord* record = services.database.Find(handle);
  if (!record) return EFI_NOT_FOUND;
  ImagePackage* images = FirstImagePackage(*record);
  const StoredImage* image = images ? images->Find(id) : nullptr;
  if (!image) return EFI_NOT_FOUND;
  if (!image->bitmap) return EFI_UNSUPPORTED;
  *bitmap = &*image->bitmap;
  return EFI_SUCCESS;
}

// The result borrows the stored pixels and is meant for reading, although the protocol's type
// forces the const_cast. It must not be used after the image is replaced or its package goes away.
EFI_IMAGE_INPUT AsInput(const ImageBitmap& bitmap) {
  return {bitmap.transparent ? EFI_IMAGE_TRANSPARENT : 0u, bitmap.width, bitmap.height,
          const_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL*>(bitmap.pixels.data())};
}

EFI_STATUS EFIAPI NewImage(const EFI_HII_IMAGE_PROTOCOL* This, EFI_HII_HANDLE handle, EFI_IMAGE_ID* id,
                           const EFI_IMAGE_INPUT* image) {
  if (This == nullptr || id == nullptr || !ValidInput(image)) return EFI_INVALID_PARAMETER;
  HiiServices& services = ServicesOf(This);
  PackageListRecord* record = services.database.Find(handle);
  if (!record) return EFI_NOT_FOUND;
  // The first image package takes the image if there is one; its ids may run out, which shows as
  // id 0.
  if (ImagePackage* images = FirstImagePackage(*record)) {
    *id = images->Append(FromInput(*image));
    return *id == 0 ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
  }
  // A fresh package has highestId_ 0, so this image gets id 1 and the append cannot run out of
  // ids. The image is added before the package is moved into the database.
  ImagePackage created = ImagePackage::Create();
  *id = created.Append(FromInput(*image));
  services.database.AddPackage(*record, std::make_unique<StoredPackage>(std::move(created)));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetImage(const EFI_HII_IMAGE_PROTOCOL* This, EFI_HII_HANDLE handle, EFI_IMAGE_ID id,
                           EFI_IMAGE_INPUT* image) {
  if (This == nullptr || image == nullptr || id == 0) return EFI_INVALID_PARAMETER;
  HiiServices& services = ServicesOf(This);
  const ImageBitmap* bitmap = nullptr;
  const EFI_STATUS status = FindBitmap(services, handle, id, &bitmap);
  if (EFI_ERROR(status)) return status;
  const UINTN bytes = bitmap->pixels.size() * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);
  VOID* pixels = nullptr;
  // An image without pixels allocates nothing and is returned with a null Bitmap.
  if (bytes > 0 && EFI_ERROR(services.bootServices->AllocatePool(EfiBootServicesData, bytes, &pixels)))
    return EFI_OUT_OF_RESOURCES;
  if (bytes > 0) std::memcpy(pixels, bitmap->pixels.data(), bytes);
  *image = AsInput(*bitmap);
  // AsInput left a pointer to the package's own pixels here; the caller must get the pool copy
  // instead, which it then owns.
  image->Bitmap = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL*>(pixels);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetImage(const EFI_HII_IMAGE_PROTOCOL* This, EFI_HII_HANDLE handle, EFI_IMAGE_ID id,
                           const EFI_IMAGE_INPUT* image) {
  if (This == nullptr || id == 0 || !ValidInput(image)) return EFI_INVALID_PARAMETER;
  PackageListRecord* record = ServicesOf(This).database.Find(handle);
  ImagePackage* images = record ? FirstImagePackage(*record) : nullptr;
  if (!images) return EFI_NOT_FOUND;
  // Only an existing id can be set; Replace reports EFI_NOT_FOUND for others. The old size and
  // transparency go with the old pixels.
  return images->Replace(id, FromInput(*image));
}

EFI_STATUS EFIAPI DrawImageThunk(const EFI_HII_IMAGE_PROTOCOL* This, EFI_HII_DRAW_FLAGS flags,
                                 const EFI_IMAGE_INPUT* image, EFI_IMAGE_OUTPUT** blt, UINTN x, UINTN y) {
  // `blt` is left for DrawImage to check, as are the image's own pixels.
  if (This == nullptr || image == nullptr) return EFI_INVALID_PARAMETER;
  return DrawImage(ServicesOf(This).bootServices, flags, *image, blt, x, y);
}

EFI_STATUS EFIAPI DrawImageId(const EFI_HII_IMAGE_PROTOCOL* This, EFI_HII_DRAW_FLAGS flags, EFI_HII_HANDLE handle,
                              EFI_IMAGE_ID id, EFI_IMAGE_OUTPUT** blt, UINTN x, UINTN y) {
  if (This == nullptr || blt == nullptr || id == 0) return EFI_INVALID_PARAMETER;
  HiiServices& services = ServicesOf(This);
  const ImageBitmap* bitmap = nullptr;
  const EFI_STATUS status = FindBitmap(services, handle, id, &bitmap);
  if (EFI_ERROR(status)) return status;
  // The borrowed pixels are enough here, since DrawImage only reads its source and has finished
  // with it on return.
  return DrawImage(services.bootServices, flags, AsInput(*bitmap), blt, x, y);
}

}  // namespace

// The functions fill the structure by position, so their order must match the protocol's member
// order.
EFI_HII_IMAGE_PROTOCOL MakeImageProtocol() { return {NewImage, GetImage, SetImage, DrawImageThunk, DrawImageId}; }

}  // namespace host::hii
