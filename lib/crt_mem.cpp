// The memory routines the compiler may emit calls to, for driver images that have no C
// library. String instructions keep them fast and can never be turned back into calls
// to themselves.
#include <stddef.h>
#include <stdint.h>

extern "C" {

__attribute__((visibility("hidden"))) void* memset(void* dest, int value, size_t count) {
  void* d = dest;
  asm volatile("rep stosb" : "+D"(d), "+c"(count) : "a"(value) : "memory");
  return dest;
}

__attribute__((visibility("hidden"))) void* memcpy(void* dest, const void* src, size_t count) {
  void* d = dest;
  asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(count) : : "memory");
  return dest;
}

__attribute__((visibility("hidden"))) void* memmove(void* dest, const void* src, size_t count) {
  auto* d = static_cast<uint8_t*>(dest);
  const auto* s = static_cast<const uint8_t*>(src);
  if (d <= s || d >= s + count) return memcpy(dest, src, count);
  // Overlapping with the destination above the source: copy backwards.
  void* dl = d + count - 1;
  const void* sl = s + count - 1;
  asm volatile("std; rep movsb; cld" : "+D"(dl), "+S"(sl), "+c"(count) : : "memory");
  return dest;
}

__attribute__((visibility("hidden"))) int memcmp(const void* a, const void* b, size_t count) {
  const auto* x = static_cast<const uint8_t*>(a);
  const auto* y = static_cast<const uint8_t*>(b);
  for (size_t i = 0; i < count; ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}
}
