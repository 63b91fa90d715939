#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dos/memory.h"

namespace {
constexpr uint32_t budget = 64 * 1024;

class Heap : public ::testing::Test {
 protected:
  void SetUp() override { mem_init(budget); }
  void TearDown() override { mem_init(mem_default_budget); }
};

TEST_F(Heap, BlocksAreCountedWithHeaderInParagraphs) {
  struct Case { uint32_t request; uint32_t counted; };
  const Case cases[] = {{1, 16}, {12, 16}, {13, 32}, {28, 32}, {29, 48}, {1000, 1008}, {6, 16}};
  for (const Case& c : cases) {
    mem_init(budget);
    void* p = mem_alloc(c.request);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(mem_in_use(), c.counted) << "request " << c.request;
    EXPECT_EQ(coreleft(), budget - c.counted) << "request " << c.request;
    mem_free(p);
  }
}

TEST_F(Heap, EmptyHeapHasTheWholeBudget) {
  EXPECT_EQ(coreleft(), budget);
  EXPECT_EQ(mem_largest_free(), budget);
  EXPECT_EQ(heapcheck(), _HEAPEMPTY);
}

TEST_F(Heap, ZeroBytesGiveNull) { EXPECT_EQ(mem_alloc(0), nullptr); }

TEST_F(Heap, FreedHoleBelowTheTopIsReusedFirstFit) {
  void* a = mem_alloc(1000);   // 1008 at 0
  void* b = mem_alloc(2000);   // 2016 at 1008
  void* c = mem_alloc(100);    // 112 at 3024
  ASSERT_TRUE(a && b && c);
  mem_free(b);
  EXPECT_EQ(coreleft(), budget - 3136) << "a hole below the top does not add to coreleft";
  EXPECT_EQ(mem_largest_free(), budget - 3136);
  void* d = mem_alloc(500);    // 512: fits the hole at 1008
  EXPECT_EQ(coreleft(), budget - 3136);
  EXPECT_EQ(mem_in_use(), 1008u + 512u + 112u);
  EXPECT_EQ(heapcheck(), _HEAPOK);
  mem_free(a);
  mem_free(c);
  mem_free(d);
  EXPECT_EQ(coreleft(), budget) << "freeing the top gives back every free block below it";
  EXPECT_EQ(heapcheck(), _HEAPEMPTY);
}

TEST_F(Heap, LargestFreeIsAHoleWhenTheTopIsNearlyFull) {
  void* a = mem_alloc(40000);                // 40016
  void* b = mem_alloc(budget - 40016 - 100); // leaves under 112 above
  ASSERT_TRUE(a && b);
  uint32_t above = coreleft();
  EXPECT_LT(above, 200u);
  mem_free(a);
  EXPECT_EQ(coreleft(), above);
  EXPECT_EQ(mem_largest_free(), 40016u);
}

TEST_F(Heap, AdjacentFreeBlocksMerge) {
  void* a = mem_alloc(100);    // 112
  void* b = mem_alloc(100);
  void* c = mem_alloc(100);
  void* top = mem_alloc(100);
  mem_free(a);
  mem_free(c);
  EXPECT_EQ(mem_largest_free(), coreleft());
  mem_free(b);                 // a, b and c become one hole of 336
  void* big = mem_alloc(300);  // 304 fits only in the merged hole
  EXPECT_EQ(coreleft(), budget - 4 * 112) << "taken from the hole, not from above";
  EXPECT_EQ(heapcheck(), _HEAPOK);
  mem_free(big);
  mem_free(top);
  EXPECT_EQ(coreleft(), budget);
}

TEST_F(Heap, ShortageGivesNullAndChangesNothing) {
  void* a = mem_alloc(budget - 4);  // with its header, exactly the whole budget
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(coreleft(), 0u);
  EXPECT_EQ(mem_alloc(1), nullptr);
  EXPECT_EQ(mem_in_use(), budget);
  mem_free(a);
  EXPECT_EQ(mem_alloc(budget), nullptr) << "the header does not fit";
  EXPECT_EQ(mem_alloc(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(coreleft(), budget);
}

// A full 64 KB heap: a (1008 counted) | s1 (16) | b (1008) | c (1008) | s2 (16) | the rest.
// Whether requests would be granted after frees is answered without changing anything.
TEST_F(Heap, WhatWouldFitAfterFreesIsAnsweredFromTheLayoutAlone) {
  void* a = mem_alloc(1000);
  void* s1 = mem_alloc(12);
  void* b = mem_alloc(1000);
  void* c = mem_alloc(1000);
  void* s2 = mem_alloc(12);
  void* rest = mem_alloc(coreleft() - 16);
  ASSERT_NE(rest, nullptr);
  ASSERT_LT(mem_largest_free(), 1008u);
  struct Case {
    const char* what;
    std::vector<void*> freed;
    std::vector<uint32_t> requests;
    bool fits;
  };
  const std::vector<Case> cases = {
      {"nothing freed", {}, {1000}, false},
      {"the same size in its own hole", {a}, {1000}, true},
      {"two holes apart do not join", {a, b}, {2000}, false},
      {"two holes apart take a piece each", {a, b}, {1000, 1000}, true},
      {"neighbours join", {b, c}, {2000}, true},
      {"neighbours joined hold two pieces", {b, c}, {1500, 500}, true},
      {"the pieces in order, each in the lowest hole that holds it", {a, b, c}, {1000, 1500, 500}, true},
      {"a small first piece splits the low hole", {a, b, c}, {500, 1500, 1000}, false},
      {"a pointer the heap never gave", {reinterpret_cast<void*>(&a)}, {16}, false},
  };
  const uint32_t in_use = mem_in_use(), largest = mem_largest_free();
  for (const Case& k : cases) {
    EXPECT_EQ(mem_would_fit(k.freed, k.requests), k.fits) << k.what;
    EXPECT_EQ(mem_in_use(), in_use) << k.what;
    EXPECT_EQ(mem_largest_free(), largest) << k.what;
  }
  EXPECT_EQ(heapcheck(), _HEAPOK);
  for (void* p : {a, s1, b, c, s2, rest}) mem_free(p);
}

TEST_F(Heap, ManyBlocksStayConsistent) {
  std::vector<void*> blocks;
  for (uint32_t i = 1; i <= 200; ++i) blocks.push_back(mem_alloc(i * 7));
  for (size_t i = 0; i < blocks.size(); i += 2) mem_free(blocks[i]);
  EXPECT_EQ(heapcheck(), _HEAPOK);
  for (size_t i = 1; i < blocks.size(); i += 2) mem_free(blocks[i]);
  EXPECT_EQ(coreleft(), budget);
  EXPECT_EQ(mem_in_use(), 0u);
}

TEST_F(Heap, CallerBytesAreUsableAndAligned) {
  auto* p = static_cast<unsigned char*>(mem_alloc(7000));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  std::memset(p, 0xAB, 7000);
  EXPECT_EQ(heapcheck(), _HEAPOK);
  mem_free(p);
}

TEST_F(Heap, WritingPastABlockIsFoundByHeapcheck) {
  auto* p = static_cast<unsigned char*>(mem_alloc(20));
  ASSERT_NE(p, nullptr);
  p[20] = 0;   // into the guard word after the block (inside its host allocation)
  EXPECT_EQ(heapcheck(), _HEAPCORRUPT);
  mem_init(budget);
}

TEST_F(Heap, WritingBeforeABlockIsFoundByHeapcheck) {
  auto* p = static_cast<unsigned char*>(mem_alloc(20));
  p[-1] = 0;
  EXPECT_EQ(heapcheck(), _HEAPCORRUPT);
}

TEST_F(Heap, FreeingTwiceOrAStrangePointerMarksTheHeapCorrupt) {
  void* p = mem_alloc(50);
  void* q = mem_alloc(50);
  mem_free(p);
  EXPECT_EQ(heapcheck(), _HEAPOK);
  mem_free(p);
  EXPECT_EQ(heapcheck(), _HEAPCORRUPT);
  mem_init(budget);
  int local = 0;
  mem_free(&local);
  EXPECT_EQ(heapcheck(), _HEAPCORRUPT);
  (void)q;
}

TEST_F(Heap, NullFreeIsIgnored) {
  mem_free(nullptr);
  EXPECT_EQ(heapcheck(), _HEAPEMPTY);
}

TEST(HeapDeath, AssertionMessageHasTheRunTimeFormat) {
  EXPECT_DEATH(dos_assert_fail("obj!=NULL", "XVIEW", 419),
               "^Assertion failed: obj!=NULL, file XVIEW, line 419\n$");
}
}  // namespace
