// The one-line editor: every key of its table, insert and overwrite, the first key replacing
// the text, Ctrl-R, the 59-character limit, and the box scrolling with the cursor.
#include <string>
#include <vector>

#include "tests/support/xview_desk_support.h"

namespace {

using xview_desk::Desk;

// Queues a whole key sequence in the keyboard buffer, calls the editor, which consumes it, and
// then checks the returned text, the two globals the editor keeps, or the pixels it left on the
// screen. The tests go through edit(), which fills a buffer, places the cursor and runs one
// session. The table-driven cases compare text alone, while the Box tests read the drawn cells
// back and compare them with freshly drawn glyphs. xv_insert_mode and xv_last_entry carry over
// from one edit() to the next, so the order of calls inside a test matters.
constexpr int box_x = 100;
constexpr int box_y = 100;

// Keys by name (dos/keyboard.h) or, for anything that is not a name, character by
// character.
void press(const std::vector<std::string>& keys) {
  for (const std::string& k : keys) {
    PcKey key{};
    // The size check keeps a one-character string such as "x" from being looked up as a key name.
    // A longer string that is no name is pushed as its characters.
    if (k.size() > 1 && kbd_key_by_name(k, &key)) {
      ASSERT_TRUE(kbd_push(key));
      continue;
    }
    xview_desk::push_keys(k);
  }
}

class Editing : public Desk {
 protected:
  // Edits text in a 60-byte buffer with the cursor after its end (or at `cursor`).
  std::string edit(const std::string& text, const std::vector<std::string>& keys, int width = 20,
                   int cursor = 0) {
    // std::string::copy writes no terminator, so the zeroed buffer supplies it; the copy stops one
    // byte short to keep the last zero.
    std::memset(buffer, 0, sizeof buffer);
    text.copy(buffer, sizeof buffer - 1);
    press(keys);
    // Makes box_x and box_y screen coordinates, which the pixel checks rely on.
    xv_full_viewport();
    // Cursor positions count from 1, which leaves 0 free to mean "after the end": "12.5" starts at
    // 5, on the terminator.
    xv_edit_text(buffer, box_x, box_y, cursor ? cursor : static_cast<int>(text.size()) + 1, width);
    // A key left over would be read by the next edit() of the same test, so each session must use
    // up its list, which ends with Enter.
    EXPECT_EQ(kbd_buffered(), 0) << "the editor ended before its last key";
    return buffer;
  }
  char buffer[xv_text_size];
};

struct KeyCase {
  const char* what;
  std::string text;
  // The insert mode the editor starts in: 0 overwrites, 1 inserts.
  int insert;
  std::vector<std::string> keys;
  std::string want;
};

class Keys : public Editing, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(Keys, EachKeyEditsTheTextAsItsTableSays) {
  const KeyCase& k = GetParam();
  xv_insert_mode = static_cast<int16_t>(k.insert);
  EXPECT_EQ(edit(k.text, k.keys), k.want) << k.what;
  // Enter also records the confirmed text, even when no key changed it.
  EXPECT_EQ(std::string(xv_last_entry), k.want) << k.what;
}

const std::string s58(58, 'a');
const std::string s59(59, 'a');

// The length cases depend on where the cursor stands. From 58 characters, "x" fills position 59
// and the cursor stays there, so "y" and then "z" overwrite it. With 59 characters End goes past
// the last one, where "q" has no room, but after Left, Right stops on position 59 and "q" replaces
// that character.
INSTANTIATE_TEST_SUITE_P(
    Editing, Keys,
    ::testing::Values(
        KeyCase{"the first character typed replaces the text", "12.5", 0, {"7", "Enter"}, "7"},
        KeyCase{"also in insert mode", "12.5", 1, {"7", "Enter"}, "7"},
        KeyCase{"a cursor key first keeps the text", "12.5", 0, {"End", "7", "Enter"}, "12.57"},
        KeyCase{"Enter at once keeps the text", "12.5", 0, {"Enter"}, "12.5"},
        KeyCase{"Esc does nothing but ends the fresh state", "12.5", 0, {"Esc", "x", "Enter"},
                "12.5x"},
        KeyCase{"Tab does nothing", "ab", 0, {"Tab", "Tab", "Enter"}, "ab"},
        KeyCase{"other extended keys do nothing", "ab", 0, {"F1", "PgUp", "Enter"}, "ab"},
        KeyCase{"overwrite replaces the character", "12.5", 0, {"Home", "9", "Enter"}, "92.5"},
        KeyCase{"insert moves the rest right", "12.5", 1, {"Home", "9", "Enter"}, "912.5"},
        KeyCase{"Backspace removes before the cursor", "abc", 0, {"Backspace", "Enter"}, "ab"},
        KeyCase{"Backspace at the start does nothing", "abc", 0, {"Home", "Backspace", "Enter"},
                "abc"},
        KeyCase{"Delete removes at the cursor", "abc", 0, {"Home", "Del", "Enter"}, "bc"},
        KeyCase{"Delete on the terminator does nothing", "abc", 0, {"Del", "Enter"}, "abc"},
        KeyCase{"Left twice then Delete", "abc", 0, {"Left", "Left", "Del", "Enter"}, "ac"},
        KeyCase{"Left stops at the first character", "ab", 0,
                {"Home", "Left", "Left", "x", "Enter"}, "xb"},
        KeyCase{"Right stops after the last character", "ab", 0,
                {"Home", "Right", "Right", "Right", "x", "Enter"}, "abx"},
        KeyCase{"End then type appends", "ab", 1, {"Home", "End", "c", "Enter"}, "abc"},
        KeyCase{"insert fills up to 59 characters", s58, 1, {"End", "x", "Enter"},
                (s58 + "x")},
        KeyCase{"with 59 the 60th overwrites at the cursor", s58, 1,
                {"End", "x", "y", "z", "Enter"}, (s58 + "z")},
        KeyCase{"past the 59th there is no room", s59, 0, {"End", "q", "Enter"},
                s59},
        KeyCase{"nor in insert mode", s59, 1, {"End", "q", "Enter"}, s59},
        KeyCase{"Right stops on the 59th", s59, 0, {"End", "Left", "Right", "q", "Enter"},
                (s58 + "q")}));

TEST_F(Editing, InsertTogglesAndStaysOnForTheNextField) {
  edit("one", {"Ins", "Enter"});
  EXPECT_EQ(xv_insert_mode, 1);
  EXPECT_EQ(edit("two", {"Home", "x", "Enter"}), "xtwo");
  // Ins toggles, so this second press turns off the mode that the first edit left on.
  edit("two", {"Ins", "Enter"});
  EXPECT_EQ(xv_insert_mode, 0);
}

TEST_F(Editing, CtrlRBringsBackTheLastConfirmedTextAndTypingGoesOnFromTheCursor) {
  edit("recall", {"Enter"});
  ASSERT_STREQ(xv_last_entry, "recall");
  // The cursor stays at 4 (after "old"): the next character overwrites the 'a'.
  EXPECT_EQ(edit("old", {"Ctrl-R", "!", "Enter"}), "rec!ll");
  // The edit above confirmed "rec!ll", which is now the last entry, so "recall" has to be entered
  // again before the insert case.
  edit("recall", {"Enter"});
  xv_insert_mode = 1;
  EXPECT_EQ(edit("old", {"Ctrl-R", "!", "Enter"}), "rec!all");
}

TEST_F(Editing, CtrlRWithTheCursorPastTheRecalledEndMovesItToTheEnd) {
  edit("ab", {"Enter"});
  // The cursor starts at 14, beyond the recalled "ab"; it moves to 3, so "x" is appended.
  EXPECT_EQ(edit("a longer text", {"Ctrl-R", "x", "Enter"}), "abx");
}

// ---- What the box shows --------------------------------------------------------------------

class Box : public Editing {
 protected:
  // The 8 x 8 pattern of the cell: which pixels are not the face colour.
  static std::vector<bool> cell_mask(int x, int y) {
    std::vector<bool> mask;
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) mask.push_back(xview_test::pixel(x + c, y + r) != xv_face_colour);
    return mask;
  }
  // The same for a glyph of the 8 x 8 font drawn on a face-coloured cell off to the side.
  static std::vector<bool> glyph_mask(char c) {
    xv_full_viewport();
    xv_set_fill(xv_face_colour);
    bar(600, 460, 607, 467);
    setcolor(xv_edit_colour);
    const char glyph[2] = {c, '\0'};
    outtextxy(600, 460, glyph);
    return cell_mask(600, 460);
  }
  // Cells count from 1, like cursor positions: cell 1 starts at x 100 and cell 20 at x 252.
  static int cell_x(int cell) { return box_x + 8 * (cell - 1); }
  static bool cell_has(int cell, int colour) {
    return xview_test::count_colour(cell_x(cell), box_y, cell_x(cell) + 7, box_y + 7, colour) > 0;
  }
  // A text whose 30 positions show different glyphs.
  const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
};

TEST_F(Box, ALongTextOpensAtItsStartAndTheViewFollowsTheCursorOnlyAfterAKey) {
  edit(thirty, {"Enter"});  // drawn once, before Enter
  EXPECT_EQ(cell_mask(cell_x(1), box_y), glyph_mask('A'));
  EXPECT_EQ(cell_mask(cell_x(20), box_y), glyph_mask('T'));
  // The cursor is at position 31 while the view shows 1 to 20, so no cell may carry its colour.
  for (int cell = 1; cell <= 20; ++cell) EXPECT_FALSE(cell_has(cell, xv_cursor_colour)) << cell;
}

TEST_F(Box, AfterEndTheBoxShowsTheLastPositionsWithTheUnderscoreCursor) {
  edit(thirty, {"End", "Enter"});  // the last draw came after End
  // The cursor at 31 takes cell 20, so cell 1 shows position 31 - 19 = 12, the letter L.
  EXPECT_EQ(cell_mask(cell_x(1), box_y), glyph_mask('L')) << "position 12 in the first cell";
  EXPECT_EQ(cell_mask(cell_x(19), box_y), glyph_mask('3'));
  EXPECT_TRUE(cell_has(20, xv_cursor_colour)) << "the underscore after the last character";
}

TEST_F(Box, HomeBringsTheStartBackWithTheCursorOnIt) {
  edit(thirty, {"End", "Home", "Enter"});
  EXPECT_TRUE(cell_has(1, xv_cursor_colour));
  EXPECT_EQ(cell_mask(cell_x(2), box_y), glyph_mask('B'));
  EXPECT_EQ(cell_mask(cell_x(20), box_y), glyph_mask('T'));
}

TEST_F(Box, TheCursorCellHasTheColourOfTheMode) {
  edit("abc", {"Home", "Enter"});
  EXPECT_TRUE(cell_has(1, xv_cursor_colour));
  EXPECT_TRUE(cell_has(2, xv_edit_colour));
  xv_insert_mode = 1;
  edit("abc", {"Home", "Enter"});
  EXPECT_TRUE(cell_has(1, xv_insert_cursor_colour));
  // Both edits draw in the same place, so this also shows that the earlier cursor was painted
  // over.
  EXPECT_FALSE(cell_has(1, xv_cursor_colour));
}

TEST_F(Box, TheRestOfTheBoxIsFaceAndNothingIsDrawnPastIt) {
  // Leave a mark where the box ends and just after it.
  xv_full_viewport();
  putpixel(box_x + 8 * 10, box_y, 9);
  putpixel(box_x + 8 * 10 - 1, box_y + 7, 9);
  // Ten cells cover x 100 to 179, so the mark at 179 must be wiped and the one at 180 kept.
  // Backspace moves the cursor from cell 3 to cell 2.
  edit("ab", {"Backspace", "Enter"}, 10);  // drawn with "ab", then with "a"
  EXPECT_FALSE(cell_has(3, xv_cursor_colour)) << "the old cursor cell is wiped";
  EXPECT_TRUE(cell_has(2, xv_cursor_colour));
  EXPECT_EQ(xview_test::pixel(box_x + 8 * 10 - 1, box_y + 7), xv_face_colour);
  EXPECT_EQ(xview_test::pixel(box_x + 8 * 10, box_y), 9);
}

}  // namespace
