// Stored screen blocks: strips of 60 rows, their sizes against the heap, exact round trips.
#include "tests/support/xview_test_support.h"

namespace {

using xview_test::pixel;
using xview_test::screen_copy;
using xview_test::Toolkit;

// Fixture that gives each test a full-screen viewport and a known picture. The two helpers read a
// strip's dimensions back from the stored image itself, so the tests check what was saved and not
// only the block's own fields.
class Blocks : public Toolkit {
 protected:
  void SetUp() override {
    Toolkit::SetUp();
    xv_full_viewport();
    paint_pattern();
  }
  // Every pixel differs from its neighbours, so a shifted or lost row shows.
  static void paint_pattern() {
    // Modulo 16, a step right changes the colour by 3 or 4 and a step down by 7. A strip misplaced
    // by 60 rows shows as well, since 60 * 7 = 420 leaves 4.
    for (int y = 0; y < gfx_height; ++y)
      for (int x = 0; x < gfx_width; ++x) putpixel(x, y, (x * 3 + y * 7 + x / 16) % 16);
  }
  // The extents are last indices, one less than the counts, hence the + 1. Null is passed for the
  // dimension that is not wanted.
  static int rows_of(const void* strip) {
    int rows = 0;
    gfx_image_extents(strip, nullptr, &rows);
    return rows + 1;
  }
  static int columns_of(const void* strip) {
    int columns = 0;
    gfx_image_extents(strip, &columns, nullptr);
    return columns + 1;
  }
};

// (paragraph-rounded size with the allocator's header)
uint32_t counted(uint32_t bytes) { return (bytes + 20) & ~15u; }

// height_extent is the row count less one, and nb is the index of the last strip, so a block has
// nb + 1 strips. For 99: nb = 99 / 60 = 1 and last_rows = 99 % 60 + 1 = 40.
struct StripCase {
  int height_extent;
  int nb;
  int last_rows;
};

// The pairs 59/60 and 119/120 sit on either side of a strip boundary; 479 is the full screen
// height.
constexpr StripCase strip_cases[] = {{0, 0, 1}, {59, 0, 60}, {60, 1, 1}, {99, 1, 40}, {119, 1, 60},
                                     {120, 2, 1}, {479, 7, 60}};

TEST_F(Blocks, ABlockIsCutIntoStripsOfSixtyRows) {
  for (const StripCase& c : strip_cases) {
    SCOPED_TRACE(c.height_extent);
    XvBlock* block = nullptr;
    xv_block_alloc(&block, 99, c.height_extent);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->nb, c.nb);
    // strip_size is the size of a full 60-row strip even when nb is 0 and the only strip is
    // shorter.
    EXPECT_EQ(block->strip_size, imagesize(0, 0, 99, 59));
    EXPECT_EQ(block->last_size, imagesize(0, 0, 99, c.last_rows - 1));
    // The strips carry their extents only once an image has been stored, so the get must come
    // before rows_of and columns_of.
    xv_block_get(10, 0, 109, c.height_extent, block);
    for (int i = 0; i < block->nb; ++i) EXPECT_EQ(rows_of(block->v[i]), 60);
    EXPECT_EQ(rows_of(block->v[block->nb]), c.last_rows);
    EXPECT_EQ(columns_of(block->v[0]), 100);
    xv_block_free(block);
  }
}

TEST_F(Blocks, TheSizeCountsEveryAllocationWithItsOverhead) {
  for (const StripCase& c : strip_cases) {
    SCOPED_TRACE(c.height_extent);
    // The header holds one pointer for each of the nb + 1 strips. counted() rounds each allocation
    // on its own: 12 bytes become (12 + 20) & ~15 = 32.
    const uint32_t header = counted(static_cast<uint32_t>(sizeof(XvBlock) + sizeof(void*) * (c.nb + 1)));
    const uint32_t expected = header + c.nb * counted(imagesize(0, 0, 99, 59)) +
                              counted(imagesize(0, 0, 99, c.last_rows - 1));
    // The corner (30, 40) is arbitrary: the size must depend on the extents alone, here 129 - 30 =
    // 99.
    EXPECT_EQ(xv_block_size(30, 40, 129, 40 + c.height_extent), expected);
  }
}

TEST_F(Blocks, TheCountedSizeCoversWhatTheBlockTakesFromTheHeap) {
  for (const StripCase& c : strip_cases) {
    SCOPED_TRACE(c.height_extent);
    const uint32_t before = mem_in_use();
    XvBlock* block = nullptr;
    xv_block_alloc(&block, 250, c.height_extent);
    // An upper bound is enough here, because callers need the counted size never to fall short of
    // the real use.
    EXPECT_LE(mem_in_use() - before, xv_block_size(0, 0, 250, c.height_extent));
    xv_block_free(block);
    EXPECT_EQ(mem_in_use(), before);
  }
}

TEST_F(Blocks, ABlockFitsWhenTheLargestFreeBlockIsExactlyItsSize) {
  const uint32_t need = xv_block_size(0, 0, 639, 479);
  // The heap is made exactly as large as the block needs, so one uncounted byte of overhead would
  // make the allocation fail.
  mem_init(need);
  EXPECT_EQ(xv_largest_free(), need);
  XvBlock* block = nullptr;
  xv_block_alloc(&block, 639, 479);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->nb, 7);
  xv_block_free(block);
}

TEST_F(Blocks, TheLargestFreeBlockIsTheBiggerOfTheTopAndAHole) {
  mem_init(100000);
  void* low = mem_alloc(40000);
  void* high = mem_alloc(40000);
  EXPECT_EQ(xv_largest_free(), coreleft());
  // high stays allocated between the hole and the top, so the freed 40000 bytes cannot join the
  // rest, which is under 20000.
  mem_free(low);
  EXPECT_EQ(xv_largest_free(), mem_largest_free());
  EXPECT_GT(xv_largest_free(), coreleft());
  mem_free(high);
}

TEST_F(Blocks, GetAndPutRestoreTheScreenExactly) {
  const auto original = screen_copy();
  XvBlock* block = nullptr;
  xv_block_alloc(&block, 200, 130);  // three strips: 60, 60, 11 rows
  xv_block_get(37, 11, 237, 141, block);
  setfillstyle(SOLID_FILL, 0);
  // Clearing the screen ensures that whatever is found inside the rectangle afterwards came from
  // the block.
  bar(0, 0, 639, 479);
  xv_block_put(37, 11, block, COPY_PUT);
  for (int y = 0; y < gfx_height; ++y)
    for (int x = 0; x < gfx_width; ++x) {
      const bool inside = x >= 37 && x <= 237 && y >= 11 && y <= 141;
      ASSERT_EQ(pixel(x, y), inside ? original[y * gfx_width + x] : 0) << x << "," << y;
    }
  xv_block_free(block);
}

TEST_F(Blocks, PuttingABlockElsewhereDrawsItsStripsSixtyRowsApart) {
  const auto original = screen_copy();
  XvBlock* block = nullptr;
  xv_block_alloc(&block, 99, 99);
  xv_block_get(0, 0, 99, 99, block);
  xv_block_put(300, 200, block, COPY_PUT);
  // Rows 59 and 60 lie on either side of the seam between the two strips.
  for (int y : {0, 59, 60, 99})
    for (int x : {0, 50, 99}) EXPECT_EQ(pixel(300 + x, 200 + y), original[y * gfx_width + x]) << x << "," << y;
  EXPECT_EQ(pixel(300, 300), original[300 * gfx_width + 300]);  // nothing below the last row
  xv_block_free(block);
}

TEST_F(Blocks, ACopyCarriesTheStripsIntoTheOtherBlock) {
  const auto original = screen_copy();
  XvBlock* from = nullptr;
  XvBlock* to = nullptr;
  xv_block_alloc(&from, 80, 70);
  xv_block_alloc(&to, 80, 70);
  xv_block_get(5, 5, 85, 75, from);
  // The target is first filled with other pixels, so the final comparison passes only if the copy
  // replaced them.
  xv_block_get(400, 300, 480, 370, to);
  xv_block_copy(from, to);
  xv_block_put(400, 300, to, COPY_PUT);
  for (int y = 0; y <= 70; ++y)
    for (int x = 0; x <= 80; ++x)
      ASSERT_EQ(pixel(400 + x, 300 + y), original[(5 + y) * gfx_width + 5 + x]) << x << "," << y;
  xv_block_free(from);
  xv_block_free(to);
}

TEST_F(Blocks, OutOfMemoryBeepsBrieflyAndClearsTheOkFlag) {
  const uint64_t calls = speaker_sound_calls();
  const uint32_t start_ms = clock_ms();
  xv_ok = 1;
  xv_out_of_memory();
  EXPECT_EQ(speaker_sound_calls(), calls + 1);
  EXPECT_EQ(speaker_hz(), 0u);
  // The unsigned difference stays right even if the millisecond clock wraps between the two
  // readings.
  EXPECT_GE(clock_ms() - start_ms, 10u);
  EXPECT_EQ(xv_ok, 0);
}

using BlocksDeathTest = Blocks;

// GoogleTest runs suites whose names end in DeathTest before the others. EXPECT_DEATH runs its
// statement in a child process, so this process survives the abort.
TEST_F(BlocksDeathTest, AHeaderThatCannotBeHadStopsTheProgram) {
  mem_init(16);
  XvBlock* block = nullptr;
  EXPECT_DEATH(xv_block_alloc(&block, 99, 99), "Assertion failed: \\*p!=NULL, file XVIEW, line 109");
}

TEST_F(BlocksDeathTest, AStripThatCannotBeHadStopsTheProgram) {
  // The heap is one 16-byte unit short of the whole block, so the header fits but the strips do
  // not all fit. The pattern accepts the assertion of either a full strip or the last one.
  mem_init(xv_block_size(0, 0, 99, 99) - 16);
  XvBlock* block = nullptr;
  EXPECT_DEATH(xv_block_alloc(&block, 99, 99),
               "Assertion failed: \\(\\*p\\)->v\\[(i|nb)\\]!=NULL, file XVIEW, line 11[48]");
}

TEST_F(BlocksDeathTest, ACorruptHeapStopsTheFreeMemoryQuery) {
  EXPECT_DEATH(
      {
        int not_from_the_heap = 0;
        mem_free(&not_from_the_heap);
        xv_largest_free();
      },
      "Assertion failed: heapcheck\\(\\)!=_HEAPCORRUPT, file XVIEW, line 74");
}

}  // namespace
