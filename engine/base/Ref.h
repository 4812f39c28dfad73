#pragma once

#include <cassert>
#include <cstddef>
#include <vector>

namespace engine {

// Intrusive reference count. A new object starts with one reference owned by
// its creator; create() functions hand that reference to the autorelease pool
// so the object lives until the end of the frame unless someone retains it.
class Ref {
 public:
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  virtual ~Ref();

  void retain() {
    assert(refCount_ > 0);
    ++refCount_;
  }
  void release();
  Ref* autorelease();
  unsigned getReferenceCount() const { return refCount_; }

 protected:
  Ref() = default;

 private:
  unsigned refCount_ = 1;
};

// Objects marked with autorelease() are released when the pool drains, which
// the scene manager does at the end of every frame.
class AutoreleasePool {
 public:
  static AutoreleasePool& instance();
  void add(Ref* object);
  // Releases everything added so far; objects added while draining (by a
  // destructor) are released in the same call.
  void drain();
  bool contains(const Ref* object) const;
  size_t size() const { return objects_.size(); }

 private:
  std::vector<Ref*> objects_;
};

}  // namespace engine
