// Growable array of pointers that keeps insertion order and never owns its items.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "support/messages.h"

template <class T>
class PtrArray {
 public:
  PtrArray() = default;
  PtrArray(const PtrArray&) = delete;
  PtrArray& operator=(const PtrArray&) = delete;
  ~PtrArray() { std::free(items); }

  // Appends p, growing by 8 slots when full; returns the new slot's index.
  int32_t Add(T* p) {
    if (count >= capacity) {
      int32_t newCapacity = count + 8;
      void* grown = std::realloc(items, sizeof(T*) * size_t(newCapacity));
      if (grown == nullptr) FatalOutOfMemory();
      items = static_cast<T**>(grown);
      capacity = newCapacity;
    }
    items[count] = p;
    return count++;
  }

  // Slot i, or null outside 0..count-1.
  T* Get(int32_t i) const { return (i >= 0 && i < count) ? items[i] : nullptr; }

  void RemoveAt(int32_t i) {
    if (i < 0 || i >= count) return;
    for (int32_t j = i; j + 1 < count; ++j) items[j] = items[j + 1];
    --count;
  }

  // Removes the first slot holding p.
  void Remove(const T* p) {
    for (int32_t i = 0; i < count; ++i) {
      if (items[i] == p) {
        RemoveAt(i);
        return;
      }
    }
  }

  int32_t capacity = 0;
  int32_t count = 0;
  T** items = nullptr;
};
