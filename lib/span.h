// Views over ranges of bytes, CHAR16 and records that the view does not own. Sub-views
// are clamped to the range, so a bad offset gives an empty view, never a stray pointer.
#pragma once
#include "uefi/base.h"

template <typename T> class Span {
 public:
  constexpr Span() = default;
  constexpr Span(T* data, UINTN size) : data_(size != 0 ? data : nullptr), size_(data != nullptr ? size : 0) {}
  template <UINTN N> constexpr Span(T (&array)[N]) : data_(array), size_(N) {}
  // A view of the same elements with const added.
  template <typename U> constexpr Span(const Span<U>& other) : data_(other.Data()), size_(other.Size()) {}

  constexpr T* Data() const { return data_; }
  constexpr UINTN Size() const { return size_; }
  constexpr UINTN SizeInBytes() const { return size_ * sizeof(T); }
  constexpr bool Empty() const { return size_ == 0; }
  constexpr T& operator[](UINTN i) const { return data_[i]; }
  constexpr T* begin() const { return data_; }
  constexpr T* end() const { return data_ + size_; }

  // Up to `count` elements from `offset`; empty when offset is past the end.
  constexpr Span Subspan(UINTN offset, UINTN count = ~static_cast<UINTN>(0)) const {
    if (offset >= size_) return Span();
    const UINTN rest = size_ - offset;
    return Span(data_ + offset, count < rest ? count : rest);
  }
  constexpr Span First(UINTN count) const { return Subspan(0, count); }

 private:
  T* data_ = nullptr;
  UINTN size_ = 0;
};

using ByteSpan = Span<const UINT8>;
using MutableByteSpan = Span<UINT8>;
using Char16Span = Span<const CHAR16>;

inline ByteSpan BytesOf(const VOID* data, UINTN size) { return ByteSpan(static_cast<const UINT8*>(data), size); }
// The characters of a NUL-terminated string, without the terminator.
inline Char16Span StringSpan(const CHAR16* text) {
  UINTN n = 0;
  if (text != nullptr)
    while (text[n] != 0) ++n;
  return Char16Span(text, n);
}
