// Language support the freestanding build lacks: placement new, move/forward, a few type
// traits, min/max, array sizes and the record that holds a member.
#pragma once
#include <stddef.h>

#include "uefi/base.h"

#if __STDC_HOSTED__
#include <new>  // host programs take placement new from the standard library
#else
inline void* operator new(size_t, void* place) noexcept { return place; }
inline void* operator new[](size_t, void* place) noexcept { return place; }
inline void operator delete(void*, void*) noexcept {}
inline void operator delete[](void*, void*) noexcept {}
#endif

namespace velk {

template <typename T> struct remove_reference { using type = T; };
template <typename T> struct remove_reference<T&> { using type = T; };
template <typename T> struct remove_reference<T&&> { using type = T; };
template <typename T> using remove_reference_t = typename remove_reference<T>::type;

template <typename T> struct remove_const { using type = T; };
template <typename T> struct remove_const<const T> { using type = T; };
template <typename T> using remove_const_t = typename remove_const<T>::type;

template <typename A, typename B> inline constexpr bool is_same_v = false;
template <typename A> inline constexpr bool is_same_v<A, A> = true;

template <typename T> inline constexpr bool is_lvalue_reference_v = false;
template <typename T> inline constexpr bool is_lvalue_reference_v<T&> = true;

template <bool B, typename T = void> struct enable_if {};
template <typename T> struct enable_if<true, T> { using type = T; };
template <bool B, typename T = void> using enable_if_t = typename enable_if<B, T>::type;

template <typename T> inline constexpr bool is_trivially_copyable_v = __is_trivially_copyable(T);

template <typename T> constexpr remove_reference_t<T>&& move(T&& value) noexcept {
  return static_cast<remove_reference_t<T>&&>(value);
}
template <typename T> constexpr T&& forward(remove_reference_t<T>& value) noexcept { return static_cast<T&&>(value); }
template <typename T> constexpr T&& forward(remove_reference_t<T>&& value) noexcept {
  static_assert(!is_lvalue_reference_v<T>, "forwarding an rvalue as an lvalue");
  return static_cast<T&&>(value);
}

template <typename T> constexpr void swap(T& a, T& b) noexcept {
  T t = move(a);
  a = move(b);
  b = move(t);
}
template <typename T, typename U = T> constexpr T exchange(T& target, U&& value) {
  T old = move(target);
  target = forward<U>(value);
  return old;
}

template <typename T> constexpr const T& min(const T& a, const T& b) { return b < a ? b : a; }
template <typename T> constexpr const T& max(const T& a, const T& b) { return a < b ? b : a; }
template <typename T> constexpr const T& clamp(const T& v, const T& lo, const T& hi) {
  return v < lo ? lo : (hi < v ? hi : v);
}

}  // namespace velk

// Number of elements of a C array.
template <typename T, UINTN N> constexpr UINTN ARRAY_SIZE(const T (&)[N]) { return N; }

// The record that contains *member as its field `field` (e.g. a record from its LIST_ENTRY link).
template <typename Record, typename Member>
Record* ContainerOf(Member* member, Member Record::*field) {
  // Offset of the field, taken on a suitably aligned dummy address; no object is touched.
  constexpr UINTN kProbe = 0x1000;
  const UINTN offset =
      reinterpret_cast<UINTN>(&(reinterpret_cast<Record*>(kProbe)->*field)) - kProbe;
  return reinterpret_cast<Record*>(reinterpret_cast<UINT8*>(member) - offset);
}
