// An allocator for the few large buffers a run takes and gives back step
// by step (the store of an index sort): their memory is mapped from the
// kernel when taken and unmapped when given back. The C library's heap
// would keep such buffers for later instead, and after one of them it
// serves every smaller buffer from the heap too, so that what a step has
// freed stays in the run's resident memory through every later step.
#ifndef AFFILNET_CORE_MAPPED_ALLOCATOR_H_
#define AFFILNET_CORE_MAPPED_ALLOCATOR_H_

#include <sys/mman.h>

#include <cstddef>
#include <new>
#include <vector>

namespace core {

template <class T>
struct MappedAllocator {
  using value_type = T;

  MappedAllocator() = default;
  template <class U>
  MappedAllocator(const MappedAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    void* p = ::mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // As operator new does when memory runs out.
    if (p == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) noexcept { ::munmap(p, n * sizeof(T)); }

  template <class U>
  bool operator==(const MappedAllocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
using MappedVector = std::vector<T, MappedAllocator<T>>;

}  // namespace core

#endif  // AFFILNET_CORE_MAPPED_ALLOCATOR_H_
