// Pool memory (boot-services data) and the holders that free it on every path.
// Every free clears the caller's pointer; secrets are zeroed before they are freed.
#pragma once
#include "lib/cxx.h"
#include "lib/mem.h"
#include "uefi/base.h"

// NULL when the allocation fails or boot services are not available.
VOID* AllocatePool(UINTN Size);
VOID* AllocateZeroPool(UINTN Size);
VOID* AllocateCopyPool(UINTN Size, const VOID* Buffer);
// Moves the first min(OldSize, NewSize) bytes into a new buffer and frees the old one.
// On failure returns NULL and OldBuffer is left untouched.
VOID* ReallocatePool(UINTN OldSize, UINTN NewSize, VOID* OldBuffer);

// Frees without clearing any pointer; prefer FreePool.
VOID InternalFreePool(const VOID* Buffer);

// Frees *Buffer (when not NULL) and sets it to NULL.
template <typename T> VOID FreePool(T*& Buffer) {
  InternalFreePool(Buffer);
  Buffer = nullptr;
}

// Zeroes the first Size bytes, then frees the buffer and sets the pointer to NULL.
template <typename T> VOID SecureFreePool(T*& Buffer, UINTN Size) {
  if (Buffer != nullptr) SecureZeroMem(const_cast<velk::remove_const_t<T>*>(Buffer), Size);
  FreePool(Buffer);
}
// For a NUL-terminated CHAR16 string that held a secret: zeroes it up to and including
// the terminator, then frees it and sets the pointer to NULL.
VOID SecureFreeString(CHAR16*& String);

// Sole owner of a pool allocation of T (or of an array of T).
template <typename T> class PoolPtr {
 public:
  PoolPtr() = default;
  PoolPtr(decltype(nullptr)) {}
  explicit PoolPtr(T* Pointer) : ptr_(Pointer) {}
  PoolPtr(PoolPtr&& other) : ptr_(other.Release()) {}
  PoolPtr& operator=(PoolPtr&& other) {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  PoolPtr(const PoolPtr&) = delete;
  PoolPtr& operator=(const PoolPtr&) = delete;
  ~PoolPtr() { Reset(); }

  // Count zeroed elements; NULL on failure or when Count * sizeof(T) overflows.
  static PoolPtr AllocateZeroed(UINTN Count) {
    UINTN bytes;
    if (__builtin_mul_overflow(Count, ElementSize(), &bytes)) return PoolPtr();
    return PoolPtr(static_cast<T*>(AllocateZeroPool(bytes)));
  }

  T* Get() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  template <typename U = T> velk::enable_if_t<!velk::is_same_v<U, void>, U&> operator*() const { return *ptr_; }
  T* operator->() const { return ptr_; }
  template <typename U = T> velk::enable_if_t<!velk::is_same_v<U, void>, U&> operator[](UINTN i) const {
    return ptr_[i];
  }

  // Gives up ownership without freeing.
  T* Release() { return velk::exchange(ptr_, nullptr); }
  VOID Reset(T* Pointer = nullptr) {
    T* old = velk::exchange(ptr_, Pointer);
    FreePool(old);
  }
  // For a function that fills a pointer out-parameter: frees what is held and hands out
  // the (now NULL) slot.
  T** OutParam() {
    Reset();
    return &ptr_;
  }

 private:
  static constexpr UINTN ElementSize() {
    if constexpr (velk::is_same_v<velk::remove_const_t<T>, void>) return 1;
    else return sizeof(T);
  }
  T* ptr_ = nullptr;
};

// Pool buffer for secrets (typed passwords, keys): zeroed at allocation and again before
// it is freed, on every path.
class SecretBuffer {
 public:
  SecretBuffer() = default;
  SecretBuffer(SecretBuffer&& other) : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
  }
  SecretBuffer& operator=(SecretBuffer&& other) {
    if (this != &other) {
      Reset();
      data_ = velk::exchange(other.data_, nullptr);
      size_ = velk::exchange(other.size_, 0);
    }
    return *this;
  }
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;
  ~SecretBuffer() { Reset(); }

  // Empty (Data() NULL) when the allocation fails.
  static SecretBuffer Allocate(UINTN Size);
  // Takes ownership of a pool buffer of Size bytes.
  static SecretBuffer Adopt(VOID* Buffer, UINTN Size);

  UINT8* Data() const { return data_; }
  CHAR16* AsString() const { return reinterpret_cast<CHAR16*>(data_); }
  UINTN Size() const { return size_; }
  explicit operator bool() const { return data_ != nullptr; }
  VOID Reset() {
    SecureFreePool(data_, size_);
    size_ = 0;
  }

 private:
  UINT8* data_ = nullptr;
  UINTN size_ = 0;
};
