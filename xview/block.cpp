// Stored screen blocks: a rectangle kept as strips of 60 rows, each strip saved with getimage
// into its own allocation so that no one allocation has to hold a whole window. Also the
// memory-shortage check made before every such allocation, and its signal.
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "bgi/graphics.h"
#include "dos/hooks.h"
#include "dos/memory.h"
#include "machine/clock.h"
#include "machine/speaker.h"
#include "xview/internal.h"

int16_t xv_ok = 1;

namespace {

// What one allocation of b bytes takes from the heap: its header, rounded up to whole 16-byte
// paragraphs, with a little to spare.
uint32_t counted(uint32_t bytes) { return (bytes + 20u) & ~15u; }

// The header record with its nb + 1 strip pointers. On the 16-bit machine this was
// 6 + 4 x (nb + 1) bytes; here the pointers are wider, and the count uses the real size so
// that a block that passed the memory check can always be allocated.
uint32_t header_bytes(int nb) {
  return static_cast<uint32_t>(offsetof(XvBlock, v) + sizeof(void*) * static_cast<size_t>(nb + 1));
}

int strip_count(int height_extent) { return height_extent / xv_strip_height; }

// The allocations a block for width extent w, height extent h is made of: its header, nb full
// strips and the last strip.
struct BlockPieces {
  int nb;
  uint32_t header, strip, last;
};

BlockPieces pieces_of(int w, int h) {
  const int n = strip_count(h);
  return BlockPieces{n, header_bytes(n), imagesize(0, 1, w, xv_strip_height),
                     imagesize(0, 0, w, h % xv_strip_height)};
}

void* allocate_or_stop(uint32_t bytes, const char* expression, int line) {
  void* memory = mem_alloc(bytes);
  if (memory == nullptr) dos_assert_fail(expression, "XVIEW", line);
  return memory;
}

}  // namespace

uint32_t xv_largest_free() {
  if (heapcheck() == _HEAPCORRUPT) dos_assert_fail("heapcheck()!=_HEAPCORRUPT", "XVIEW", 74);
  const uint32_t above = coreleft();
  const uint32_t inside = mem_largest_free();
  return inside > above ? inside : above;
}

uint32_t xv_block_size(int left, int top, int right, int bottom) {
  const int n = strip_count(bottom - top);
  const uint32_t full = imagesize(left, top, right, top + xv_strip_height - 1);
  const uint32_t last = imagesize(left, top, right, top + (bottom - top) % xv_strip_height);
  return counted(header_bytes(n)) + static_cast<uint32_t>(n) * counted(full) + counted(last);
}

void xv_block_alloc(XvBlock** block, int w, int h) {
  const BlockPieces p = pieces_of(w, h);
  XvBlock* b = ::new (allocate_or_stop(p.header, "*p!=NULL", 109)) XvBlock;
  *block = b;
  b->nb = static_cast<int16_t>(p.nb);
  b->strip_size = static_cast<uint16_t>(p.strip);
  for (int i = 0; i < p.nb; ++i) b->v[i] = allocate_or_stop(b->strip_size, "(*p)->v[i]!=NULL", 114);
  b->last_size = static_cast<uint16_t>(p.last);
  b->v[p.nb] = allocate_or_stop(b->last_size, "(*p)->v[nb]!=NULL", 118);
}

bool xv_block_fits_after_free(XvBlock* old, int w, int h) {
  std::vector<void*> freed;
  if (old != nullptr) {
    freed.assign(old->v, old->v + old->nb + 1);
    freed.push_back(old);
  }
  const BlockPieces p = pieces_of(w, h);
  std::vector<uint32_t> requests{p.header};
  requests.insert(requests.end(), static_cast<size_t>(p.nb), p.strip);
  requests.push_back(p.last);
  return mem_would_fit(freed, requests);
}

void xv_block_get(int left, int top, int right, int bottom, XvBlock* block) {
  int strip_top = top;
  for (int i = 0; i <= block->nb; ++i) {
    int strip_bottom = strip_top + xv_strip_height - 1;
    if (strip_bottom > bottom) strip_bottom = bottom;
    getimage(left, strip_top, right, strip_bottom, block->v[i]);
    strip_top = strip_bottom + 1;
  }
}

void xv_block_put(int x, int y, const XvBlock* block, int op) {
  for (int i = 0; i <= block->nb; ++i) putimage(x, y + i * xv_strip_height, block->v[i], op);
}

void xv_block_copy(const XvBlock* from, XvBlock* to) {
  for (int i = 0; i < from->nb; ++i) std::memcpy(to->v[i], from->v[i], from->strip_size);
  std::memcpy(to->v[from->nb], from->v[from->nb], from->last_size);
}

void xv_block_free(XvBlock* block) {
  if (block == nullptr) return;
  for (int i = block->nb; i >= 0; --i) mem_free(block->v[i]);
  mem_free(block);
}

void xv_out_of_memory() {
  sound(1000);
  dos_delay(10);
  nosound();
  xv_ok = 0;
}
