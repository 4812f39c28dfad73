/*
 * Checks reference counting, the autorelease pool and the smart pointer by the moment objects die.
 * Tracked writes its name to the fixture's `dead` list in its destructor, so a test sees which
 * objects went and in what order. The pool is one shared instance, so the fixture drains it after
 * a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

namespace {

using engine::AutoreleasePool;
using engine::Ref;
using engine::RefPtr;

// Records its destruction; optionally autoreleases another object as it dies
// (a node's destructor releasing children does this kind of thing).
class Tracked : public Ref {
 public:
  explicit Tracked(std::vector<std::string>* log, std::string name, Tracked* onDeath = nullptr)
      : log_(log), name_(std::move(name)), onDeath_(onDeath) {}
  ~Tracked() override {
    log_->push_back(name_);
    // The dying object passes on the reference that the creator of `onDeath_` still held. The pool
    // thus gains an entry while it may be in the middle of draining.
    if (onDeath_) onDeath_->autorelease();
  }

 private:
  std::vector<std::string>* log_;
  std::string name_;
  Tracked* onDeath_;
};

class RefTest : public ::testing::Test {
 protected:
  // Runs before the fixture's members are destroyed, so objects still in the pool write to a
  // `dead` that exists.
  void TearDown() override { AutoreleasePool::instance().drain(); }
  std::vector<std::string> dead;
};

TEST_F(RefTest, starts_owned_by_its_creator_and_dies_on_last_release) {
  auto* t = new Tracked(&dead, "t");
  EXPECT_EQ(t->getReferenceCount(), 1u);
  t->retain();
  t->release();
  EXPECT_TRUE(dead.empty());
  t->release();
  EXPECT_EQ(dead, (std::vector<std::string>{"t"}));
}

TEST_F(RefTest, autoreleased_object_lives_until_the_pool_drains) {
  auto* t = new Tracked(&dead, "t");
  t->autorelease();
  EXPECT_TRUE(AutoreleasePool::instance().contains(t));
  // autorelease() only promised a later release, so the count is still 1. The RefPtr makes it 2,
  // the drain 1, and reset() 0.
  RefPtr<Tracked> keep(t);
  AutoreleasePool::instance().drain();
  EXPECT_TRUE(dead.empty());  // kept by the RefPtr
  EXPECT_FALSE(AutoreleasePool::instance().contains(t));
  EXPECT_EQ(t->getReferenceCount(), 1u);
  keep.reset();
  EXPECT_EQ(dead, (std::vector<std::string>{"t"}));
}

TEST_F(RefTest, objects_autoreleased_while_draining_go_in_the_same_drain) {
  auto* second = new Tracked(&dead, "second");
  auto* first = new Tracked(&dead, "first", second);
  first->autorelease();
  // The drain has to go on until the pool is empty: a pass over the entries present at its start
  // would miss "second".
  AutoreleasePool::instance().drain();
  EXPECT_EQ(dead, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(AutoreleasePool::instance().size(), 0u);
}

TEST_F(RefTest, autoreleasing_twice_releases_twice) {
  auto* t = new Tracked(&dead, "t");
  // The count is 2 and the object is in the pool twice. If the pool kept one entry per object, a
  // reference would remain and nothing would die.
  t->retain();
  t->autorelease();
  t->autorelease();
  AutoreleasePool::instance().drain();
  EXPECT_EQ(dead, (std::vector<std::string>{"t"}));
}

TEST_F(RefTest, ref_ptr_copy_move_assign_and_compare) {
  auto* a = new Tracked(&dead, "a");
  auto* b = new Tracked(&dead, "b");
  {
    RefPtr<Tracked> p(a);
    a->release();  // p is the only owner now
    EXPECT_EQ(a->getReferenceCount(), 1u);
    RefPtr<Tracked> copy = p;
    EXPECT_EQ(a->getReferenceCount(), 2u);
    // A move hands the reference over, so the count stays at 2 and `copy` is left empty.
    RefPtr<Tracked> moved = std::move(copy);
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_FALSE(copy);
    EXPECT_TRUE(moved == p);
    EXPECT_TRUE(moved == a);

    RefPtr<Tracked> q(b);
    b->release();
    q = p;  // b loses its last owner
    EXPECT_EQ(dead, (std::vector<std::string>{"b"}));
    // The three owners are p, moved and q.
    EXPECT_EQ(a->getReferenceCount(), 3u);
    const RefPtr<Tracked>& itself = q;
    q = itself;  // self-assignment keeps it
    EXPECT_EQ(a->getReferenceCount(), 3u);
    RefPtr<Ref> base = p;  // converts to a base pointer
    EXPECT_EQ(a->getReferenceCount(), 4u);
  }
  // Leaving the block destroyed base, q, moved and p, which took the count from 4 to 0. b had died
  // earlier, at the assignment.
  EXPECT_EQ(dead, (std::vector<std::string>{"b", "a"}));
}

TEST_F(RefTest, null_ref_ptr_is_harmless) {
  RefPtr<Tracked> p;
  RefPtr<Tracked> n(nullptr);
  EXPECT_FALSE(p);
  EXPECT_EQ(p.get(), nullptr);
  p.reset();
  p = n;
  EXPECT_TRUE(p == n);
}

}  // namespace
