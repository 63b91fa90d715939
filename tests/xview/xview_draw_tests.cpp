// Drawing: pixel facts of the toolkit's look at the points that matter, on the off-screen
// surface. Screen positions below are worked out from the window's corner and the client
// area's inset.
#include <cstdlib>
#include <string>

#include "bgi/surface.h"
#include "tests/support/xview_test_support.h"

namespace {

using xview_test::count_colour;
using xview_test::pixel;

// The test window's corner, and its client area's origin.
constexpr int window_x = 100, window_y = 50;
// The insets are 5 and 22, so the client origin is (105, 72); the literal screen positions in the
// tests below build on it.
constexpr int client_x = window_x + xv_client_left, client_y = window_y + xv_client_top;
using xview_test::Toolkit;

// These are the toolkit's colours on a 16-colour screen. They are repeated as literals so that a
// change in the scheme shows up as failed pixels.
constexpr int face = 7, pressed_fill = 2, light = 15, shadow = 0;

// Fixture for drawing a single control in a window of known position. Colour 9 in the background
// means "not drawn" throughout these tests, which is how they check that nothing spills past an
// edge.
class Drawing : public Toolkit {
 protected:
  void SetUp() override {
    Toolkit::SetUp();
    // A background no toolkit colour uses, so every drawn pixel shows.
    setfillstyle(SOLID_FILL, 9);
    bar(0, 0, getmaxx(), getmaxy());
  }
  // Window at (window_x, window_y), 200 x 120 extents.
  View* window_with(int kind) {
    // The order matters: the window is made first and becomes the top one, and the control created
    // next belongs to it.
    window = top_window(window_x, window_y, 200, 120);
    return xv_create(kind);
  }
  // Control coordinates are relative to the client area, so its viewport has to be set first. The
  // control is drawn on its own and not through its window, so xv_full_redraw stays 0 and a choice
  // leaves out its label.
  void draw_control(View* control) {
    xv_client_viewport(window);
    xv_draw(control, 0);
  }
  View* window = nullptr;
};

// ---- xv_bevel --------------------------------------------------------------------------

struct BevelCase {
  // Pressing swaps the two edge colours and changes the fill; the geometry stays the same.
  int pressed;
  int top_left, bottom_right, fill;
};

TEST_F(Drawing, BevelEdgesCornersAndFill) {
  const BevelCase cases[] = {{0, light, shadow, face}, {1, shadow, light, pressed_fill}};
  for (const BevelCase& c : cases) {
    SCOPED_TRACE(c.pressed);
    xv_full_viewport();
    xv_bevel(10, 20, 30, 8, c.pressed, 1);  // pixels 10..40, 20..28
    EXPECT_EQ(pixel(10, 20), c.top_left);
    EXPECT_EQ(pixel(25, 20), c.top_left);
    EXPECT_EQ(pixel(10, 24), c.top_left);
    EXPECT_EQ(pixel(40, 20), c.bottom_right);  // the right edge is drawn over the top's end
    EXPECT_EQ(pixel(10, 28), c.bottom_right);  // the bottom edge over the left's end
    EXPECT_EQ(pixel(40, 28), c.bottom_right);
    EXPECT_EQ(pixel(40, 24), c.bottom_right);
    // The inside spans x 11..39 and y 21..27, which is 29 by 7 pixels. An exact count proves that
    // the fill reaches every inner pixel.
    EXPECT_EQ(count_colour(11, 21, 39, 27, c.fill), 29 * 7);
    // The extents are inclusive, so x = 41 and y = 29 are the first pixels outside and must still
    // be background.
    EXPECT_EQ(pixel(41, 24), 9);
    EXPECT_EQ(pixel(25, 29), 9);
    // The bevel leaves the colour of its last edges as the current drawing colour.
    EXPECT_EQ(getcolor(), c.bottom_right);
  }
}

TEST_F(Drawing, AnUnfilledBevelLeavesTheInside) {
  xv_full_viewport();
  // The last argument is the fill flag; with 0, all 203 inner pixels keep the background colour.
  xv_bevel(10, 20, 30, 8, 0, 0);
  EXPECT_EQ(count_colour(11, 21, 39, 27, 9), 29 * 7);
}

TEST_F(Drawing, OnATwoColourDisplayFillsAreACheckerboard) {
  xv_full_viewport();
  // With 16 colours the fill must be solid, so the checkerboard is checked only through its
  // pattern bytes.
  xv_set_fill(1);
  fillsettingstype fs;
  getfillsettings(&fs);
  EXPECT_EQ(fs.pattern, SOLID_FILL);  // this surface has 16 colours
  EXPECT_EQ(fs.color, 1);
  // Plain char may be signed, and 0xAA would then compare as -86; the cast keeps it at 170. 0xAA
  // and 0x55 are complementary bit rows, which puts the dots of successive rows in alternate
  // columns.
  EXPECT_EQ(static_cast<unsigned char>(xv_dither_pattern[0]), 0xAA);
  EXPECT_EQ(static_cast<unsigned char>(xv_dither_pattern[1]), 0x55);
}

// ---- Windows and titles ----------------------------------------------------------------

TEST_F(Drawing, AWindowIsARaisedBodyWithASunkenTitleStrip) {
  // Extents of 200 and 120 are inclusive, so the right edge is at x = 300 and the bottom edge at y
  // = 170.
  View* w = top_window(100, 50, 200, 120);
  xv_draw(w, 0);
  // Body frame over 100..300, 50..170.
  EXPECT_EQ(pixel(100, 50), light);
  EXPECT_EQ(pixel(200, 50), light);
  EXPECT_EQ(pixel(100, 120), light);
  // Where a light and a shadow edge meet, the shadow wins at the top right and bottom left
  // corners, as in a raised bevel.
  EXPECT_EQ(pixel(300, 50), shadow);
  EXPECT_EQ(pixel(300, 120), shadow);
  EXPECT_EQ(pixel(200, 170), shadow);
  EXPECT_EQ(pixel(100, 170), shadow);
  EXPECT_EQ(pixel(102, 100), face);
  EXPECT_EQ(pixel(301, 100), 9);
  // Title strip: xv_bevel(5, 5, width - 10, 12) pressed, over 105..295, 55..67.
  EXPECT_EQ(pixel(105, 55), shadow);
  EXPECT_EQ(pixel(200, 55), shadow);
  EXPECT_EQ(pixel(105, 60), shadow);
  EXPECT_EQ(pixel(295, 60), light);
  EXPECT_EQ(pixel(200, 67), light);
  EXPECT_EQ(pixel(295, 55), light);
  EXPECT_EQ(pixel(106, 56), pressed_fill);
  EXPECT_EQ(pixel(294, 66), pressed_fill);
  // One pixel to the left of the strip and one below it the body's face colour must show again.
  EXPECT_EQ(pixel(104, 60), face);
  EXPECT_EQ(pixel(200, 68), face);
}

TEST_F(Drawing, TheResizeGripClimbsTwoStepsInTheBottomRightCorner) {
  View* w = top_window(100, 50, 200, 120);
  xv_draw(w, 0);
  // (width - 9, height) up 4, right 5, up 5, right 4, from the window's corner.
  for (int y = 166; y <= 170; ++y) EXPECT_EQ(pixel(291, y), light) << y;
  // The path starts at (291, 170), climbs 4 to y = 166, goes right 5 to x = 296, up 5 to y = 161
  // and right 4 to x = 300.
  for (int x = 291; x <= 296; ++x) EXPECT_EQ(pixel(x, 166), light) << x;
  for (int y = 161; y <= 166; ++y) EXPECT_EQ(pixel(296, y), light) << y;
  for (int x = 296; x <= 300; ++x) EXPECT_EQ(pixel(x, 161), light) << x;
  // The grip is drawn over the window's frame, so the frame's shadow must continue right beside
  // both ends of the line.
  EXPECT_EQ(pixel(290, 170), shadow);
  EXPECT_EQ(pixel(300, 160), shadow);
  EXPECT_EQ(pixel(293, 168), face);
  EXPECT_EQ(pixel(298, 163), face);
}

TEST_F(Drawing, AWindowTakesItsClientRecordFromTheClientArea) {
  View* w = top_window(100, 50, 200, 120);
  xv_draw(w, 0);
  EXPECT_EQ(w->client.left, client_x);
  EXPECT_EQ(w->client.top, client_y);
  // The client area stops 5 pixels inside the frame: 300 - 5 = 295 and 170 - 5 = 165.
  EXPECT_EQ(w->client.right, 295);
  EXPECT_EQ(w->client.bottom, 165);
  EXPECT_EQ(w->client.clip, 1);
  // Drawing a window redraws its children in full, but the flag must be 0 again afterwards or
  // later single draws would count as full ones.
  EXPECT_EQ(xv_full_redraw, 0);
}

// Columns of the strip that hold title pixels, relative to the window's x.
void title_columns(const View* w, int colour, int* first, int* last) {
  *first = 10000;
  *last = -1;
  // If no title pixel is found, first stays 10000 and last stays -1, so the range checks in the
  // caller fail instead of passing by accident. The rows y + 8 to y + 15 cover one 8-pixel
  // character cell.
  for (int x = w->x; x <= w->x + w->width; ++x)
    for (int y = w->y + 8; y <= w->y + 15; ++y)
      if (pixel(x, y) == colour) {
        *first = std::min(*first, x - w->x);
        *last = std::max(*last, x - w->x);
      }
}

// shown is the smaller of the name's length and what fits. A width of 99 gives (99 - 10) / 8 = 11
// characters; a width of 200 gives 23, so five are shown whole.
struct TitleCase {
  int width;
  const char* name;
  int shown;  // characters that fit: (width - 10) / 8
};

TEST_F(Drawing, TheTitleIsCentredAndCutToTheStrip) {
  // The cases are a name that fits easily, one that must be cut and one that fits in the narrow
  // window.
  const TitleCase cases[] = {{200, "HHHHH", 5}, {99, "HHHHHHHHHHHHHHHHHHHH", 11}, {99, "HHH", 3}};
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.name);
    View* w = top_window(40, 40, c.width, 120, c.name);
    w->colour = 14;
    xv_draw(w, 0);
    int first = 0, last = 0;
    title_columns(w, 14, &first, &last);
    // Centred at width / 2: the shown characters take 8 pixels each.
    const int start = c.width / 2 - c.shown * 4;
    // A glyph need not fill its 8-pixel cell, so each end is only required to fall in the right
    // cell. For width 200 and five characters start is 100 - 20 = 80: the first column lies in
    // 80..87 and the last in 112..119.
    EXPECT_GE(first, start);
    EXPECT_LT(first, start + 8);
    EXPECT_LE(last, start + c.shown * 8 - 1);
    EXPECT_GT(last, start + c.shown * 8 - 9);
    EXPECT_STREQ(w->name, c.name);  // only the drawn copy is cut
  }
}

TEST_F(Drawing, AWindowDrawsItsChildrenOnlyInAFullRedraw) {
  View* w = top_window(100, 50, 200, 120);
  View* label = xv_create(XV_TEXT);
  std::strcpy(label->name, "AB");
  label->colour = 14;
  xv_draw(w, 0);
  // The client origin (105, 72) plus 3 gives (108, 75), and two characters cover x 108..123. The
  // label was never drawn directly, so these pixels come from the window's draw.
  EXPECT_GT(count_colour(108, 75, 123, 82, 14), 0);  // label at client (3, 3)
}

// ---- Buttons ---------------------------------------------------------------------------

struct ButtonCase {
  int pressed;
  int top_left, bottom_right, fill;
};

// The same button is checked raised and pressed. Its width is not set by the test; the draw works
// it out from the name.
TEST_F(Drawing, AButtonIsSizedByItsNameAndShowsPressedOrRaised) {
  const ButtonCase cases[] = {{0, light, shadow, face}, {1, shadow, light, pressed_fill}};
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.pressed);
    View* button = window_with(XV_BUTTON);
    button->x = 10;
    button->y = 10;
    std::strcpy(button->name, "OK");
    button->colour = 14;
    xv_client_viewport(window);
    xv_draw(button, c.pressed);
    // Two characters of 8 pixels plus 4 make 20, so the button runs from 105 + 10 = 115 to 135.
    EXPECT_EQ(button->width, 2 * 8 + 4);
    // Screen: 115..135, 82..94.
    EXPECT_EQ(pixel(115, 82), c.top_left);
    EXPECT_EQ(pixel(115, 90), c.top_left);
    EXPECT_EQ(pixel(125, 82), c.top_left);
    EXPECT_EQ(pixel(135, 82), c.bottom_right);
    EXPECT_EQ(pixel(135, 90), c.bottom_right);
    EXPECT_EQ(pixel(125, 94), c.bottom_right);
    EXPECT_EQ(pixel(116, 83), c.fill);
    EXPECT_EQ(pixel(134, 93), c.fill);
    // The name starts 3 pixels in, at (118, 85), and its 16 columns end at 133, inside the right
    // edge at 135.
    EXPECT_GT(count_colour(118, 85, 133, 92, 14), 0);  // the name at (x + 3, y + 3)
    EXPECT_EQ(count_colour(136, 82, 140, 94, 14), 0);
  }
}

// ---- Choices ---------------------------------------------------------------------------

struct ChoiceCase {
  // With exclusive set, value is the number of the chosen item counted from 1, and 0 means none.
  // Otherwise value is a bit set with bit 0 for the first item: 5 is binary 101 and chooses items
  // one and three.
  int exclusive, value;
  bool chosen[3];
};

// Chosen items are recognised by their swapped edges and pressed fill, checked at the middle of
// both sides and at two inner corners of each box.
TEST_F(Drawing, AChoiceShowsItsChosenItemsPushedIn) {
  const ChoiceCase cases[] = {
      {1, 2, {false, true, false}},
      {1, 0, {false, false, false}},
      {0, 5, {true, false, true}},
      {0, 0, {false, false, false}},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.exclusive << " " << c.value);
    View* choice = window_with(XV_CHOICE);
    choice->x = 10;
    choice->y = 30;
    std::strcpy(choice->name, "Mode");
    xv_add_item("A");
    xv_add_item("BB");
    xv_add_item("C");
    choice->exclusive = static_cast<int16_t>(c.exclusive);
    choice->value = static_cast<int16_t>(c.value);
    draw_control(choice);
    // Label 4 x 8 + 4 = 36; boxes 13, 21, 13 pixels from x + 36.
    EXPECT_EQ(choice->width, 36 + 13 + 21 + 13);
    // Each box is 8 pixels per character plus 5 wide, and the next one starts right after it: 36 +
    // 13 = 49, 49 + 21 = 70, 70 + 13 = 83. The right columns are inclusive, hence 48, 69 and 82.
    const int box_left[3] = {36, 49, 70}, box_right[3] = {48, 69, 82};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i + 1);
      const int left = client_x + 10 + box_left[i], right = client_x + 10 + box_right[i];
      const int top = client_y + 30, bottom = top + 12;
      EXPECT_EQ(pixel(left, top + 6), c.chosen[i] ? shadow : light);
      EXPECT_EQ(pixel(right, top + 6), c.chosen[i] ? light : shadow);
      // One pixel inside two opposite corners the fill must show, which also confirms that
      // neighbouring boxes do not overlap.
      EXPECT_EQ(pixel(left + 1, top + 1), c.chosen[i] ? pressed_fill : face);
      EXPECT_EQ(pixel(right - 1, bottom - 1), c.chosen[i] ? pressed_fill : face);
    }
  }
}

TEST_F(Drawing, AChoiceWithAnEmptyLabelStartsItsBoxesFourPixelsIn) {
  View* choice = window_with(XV_CHOICE);
  xv_add_item("X");
  draw_control(choice);
  // The label's width formula still adds its 4 pixels when the name has no characters: 0 x 8 + 4.
  EXPECT_EQ(choice->width, 4 + 13);
  EXPECT_EQ(pixel(client_x + 4, client_y + 6), light);
  EXPECT_EQ(pixel(client_x + 3, client_y + 6), 9);
}

TEST_F(Drawing, ItemsBeyondTheSixteenthAreNeverShownChosen) {
  View* choice = window_with(XV_CHOICE);
  for (int i = 0; i < 18; ++i) xv_add_item("");
  choice->exclusive = 1;
  // Item 17 is selected by number, yet its box must look raised.
  choice->value = 17;
  draw_control(choice);
  // Each empty item is a box of 5: item 17 starts at 4 + 16 x 5.
  const int left = client_x + 4 + 16 * 5;
  EXPECT_EQ(pixel(left, client_y + 6), light);
  EXPECT_EQ(pixel(left + 1, client_y + 1), face);
}

TEST_F(Drawing, ARedrawOutsideAWindowDrawKeepsTheLabelButCountsIt) {
  View* choice = window_with(XV_CHOICE);
  std::strcpy(choice->name, "Mode");
  choice->colour = 14;
  xv_add_item("A");
  draw_control(choice);
  // The label would take 4 x 8 + 4 = 36 columns. None of its colour may appear there, although the
  // width checked next still includes those 36.
  EXPECT_EQ(count_colour(client_x, client_y, client_x + 35, client_y + 12, 14), 0);
  EXPECT_EQ(choice->width, 36 + 13);
  // Setting the flag by hand imitates a draw that comes from the window, and now the label must
  // appear.
  xv_full_redraw = 1;
  draw_control(choice);
  // The flag is a global, so it goes back to 0, the value a window draw leaves behind.
  xv_full_redraw = 0;
  EXPECT_GT(count_colour(client_x, client_y, client_x + 35, client_y + 12, 14), 0);
}

// ---- Text fields -----------------------------------------------------------------------

TEST_F(Drawing, ATextFieldHasARaisedBarUnderItsEditText) {
  // Checks the whole layout of a labelled field: the label's width, the bar three rows high below
  // the text, and the background cleared behind the text.
  View* field = window_with(XV_TEXT);
  field->x = 10;
  field->y = 20;
  std::strcpy(field->name, "Freq");
  field->field_width = 5;
  draw_control(field);
  // Label 36; box c = 5 x 8 + 4 = 44; bar over x + 36 .. x + 80, y + 10 .. y + 12.
  EXPECT_EQ(field->width, 36 + 44);
  // On the screen left is 105 + 10 + 36 = 151, right is 195 and top is 72 + 20 + 10 = 102.
  const int left = client_x + 10 + 36, right = left + 44, top = client_y + 20 + 10;
  EXPECT_EQ(pixel(left, top), light);
  EXPECT_EQ(pixel(left + 20, top), light);
  // The bar is a bevel only 2 rows in extent, so a single row of face colour, top + 1, lies
  // between its edges.
  EXPECT_EQ(pixel(left, top + 1), light);
  EXPECT_EQ(pixel(right, top + 1), shadow);
  EXPECT_EQ(pixel(left + 20, top + 2), shadow);
  EXPECT_EQ(pixel(left, top + 2), shadow);
  EXPECT_EQ(pixel(left + 1, top + 1), face);
  EXPECT_EQ(pixel(right - 1, top + 1), face);
  EXPECT_EQ(pixel(left, top + 3), 9);
  // Text background from x + w + 3 to x + w + c - 3, rows y .. y + 7.
  EXPECT_EQ(pixel(left + 3, 92), face);
  EXPECT_EQ(pixel(right - 3, 99), face);
  // The text background is inset by 3 on both sides, so the pixel just beyond each end must still
  // be the window's background.
  EXPECT_EQ(pixel(left + 2, 92), 9);
  EXPECT_EQ(pixel(right - 2, 92), 9);
}

TEST_F(Drawing, ATextFieldShowsOnlyAsManyCharactersAsItsBoxHolds) {
  View* field = window_with(XV_TEXT);
  // The box holds 20 characters while the text has 25, so five must be left out of the drawing.
  field->field_width = 20;
  field->colour = 14;
  std::strcpy(field->text, "HHHHHHHHHHHHHHHHHHHHHHHHH");  // 25
  draw_control(field);
  // The empty label takes 4 pixels and the text starts 3 further in.
  const int text_left = client_x + 4 + 3;
  // The twentieth cell must contain ink and the cells after it none, which pins the cut to exactly
  // 20 characters.
  EXPECT_GT(count_colour(text_left + 19 * 8, client_y, text_left + 20 * 8 - 1, client_y + 7, 14), 0);
  EXPECT_EQ(count_colour(text_left + 20 * 8, client_y, text_left + 25 * 8, client_y + 7, 14), 0);
  // Only the picture is shortened; the stored text keeps all 25 characters.
  EXPECT_EQ(std::string(field->text).size(), 25u);
}

// value_type picks the source: 2 takes int_value and 1 takes real_value. The member not in use is
// 0 in each case, so reading the wrong one gives a different text.
struct NumberCase {
  int value_type;
  double real_value;
  int int_value;
  const char* shown;
};

TEST_F(Drawing, NumericFieldsWriteTheirValueInTheGeneralFormat) {
  // The results match printf's general format with 15 significant digits. A decimal exponent of 15
  // or more, or below -4, switches to the exponent form: 123456789012345 is written out but 1e15
  // is not, and 0.0001 is written out but 0.000012 is not.
  const NumberCase cases[] = {
      {2, 0, 5, "5"},           {2, 0, -32767, "-32767"}, {1, 0.5, 0, "0.5"},
      {1, 0.000012, 0, "1.2e-05"}, {1, 1e15, 0, "1e+15"},   {1, 123456789012345.0, 0, "123456789012345"},
      {1, 440.0, 0, "440"},     {1, 0.0001, 0, "0.0001"},  {1, 2.0 / 3.0, 0, "0.666666666666667"},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.shown);
    View* field = window_with(XV_TEXT);
    field->value_type = static_cast<int16_t>(c.value_type);
    field->real_value = c.real_value;
    field->int_value = static_cast<int16_t>(c.int_value);
    // The old text proves that drawing replaces the field's text with the formatted number.
    std::strcpy(field->text, "old");
    draw_control(field);
    EXPECT_STREQ(field->text, c.shown);
  }
}

TEST_F(Drawing, APlainTextFieldKeepsItsText) {
  View* field = window_with(XV_TEXT);
  // The number is set but value_type is left alone, so the draw must ignore it and keep the text.
  field->real_value = 3.5;
  std::strcpy(field->text, "abc");
  draw_control(field);
  EXPECT_STREQ(field->text, "abc");
}

// ---- Labels ------------------------------------------------------------------------------

TEST_F(Drawing, AStaticLabelIsSizedByItsNameAndDrawnAlways) {
  View* label = window_with(XV_IMAGE);
  std::strcpy(label->name, "Level");
  label->colour = 14;
  draw_control(label);
  // The width is 5 x 8 + 4 = 44, set by the draw.
  EXPECT_EQ(label->width, 5 * 8 + 4);
  // The text covers 40 columns from 105 + 3 = 108. It appears with xv_full_redraw at 0, unlike the
  // label of a choice.
  EXPECT_GT(count_colour(108, 75, 147, 82, 14), 0);
}

TEST_F(Drawing, ANameWithoutItsTerminatorCountsFiftyNineCharacters) {
  View* label = window_with(XV_IMAGE);
  // Filling the whole array leaves no zero byte, so the length count has to stop by its own limit;
  // 59 characters give a width of 476.
  std::memset(label->name, 'H', sizeof label->name);
  draw_control(label);
  EXPECT_EQ(label->width, 59 * 8 + 4);
}

// ---- Canvases ----------------------------------------------------------------------------

viewporttype canvas_viewport;
// Canvas handler used as a probe: it records the viewport it is called with and marks that
// viewport's origin, so the test can tell where the handler's coordinates begin.
void paint_corner(View* /*canvas*/) {
  getviewsettings(&canvas_viewport);
  putpixel(0, 0, 13);
}

TEST_F(Drawing, AStretchedCanvasFillsTheWindowAndIsPaintedInsideItsOutline) {
  View* canvas = window_with(XV_CANVAS);
  // The window is resized and moved after the control was created but before anything is drawn, so
  // the draw has to work from these new values.
  window->width = 450;
  window->height = 175;
  window->x = 20;
  window->y = 40;
  canvas->x = 12;
  canvas->colour = 4;
  canvas->fill_colour = 1;
  canvas->action = paint_corner;
  draw_control(canvas);
  // The client area is 450 - 10 = 440 wide and the canvas starts at x = 12, leaving 428. The
  // height is 175 - 22 - 5 = 148.
  EXPECT_EQ(canvas->width, 428);
  EXPECT_EQ(canvas->height, 148);
  // Outline over client (12, 0) .. (440, 148): screen 37..465, 62..210.
  EXPECT_EQ(pixel(37, 62), 4);
  EXPECT_EQ(pixel(465, 62), 4);
  EXPECT_EQ(pixel(37, 210), 4);
  EXPECT_EQ(pixel(465, 210), 4);
  EXPECT_EQ(pixel(200, 62), 4);
  EXPECT_EQ(pixel(200, 210), 4);
  EXPECT_EQ(pixel(37, 150), 4);
  EXPECT_EQ(pixel(465, 150), 4);
  EXPECT_EQ(pixel(200, 150), 1);
  EXPECT_EQ(pixel(464, 209), 1);
  EXPECT_EQ(pixel(466, 150), 9);
  // The handler's (0, 0) is the first pixel inside the outline.
  EXPECT_EQ(pixel(38, 63), 13);
  // Drawing the canvas narrows the window's client record to the area inside the outline, one
  // pixel in from each side: 37..465 becomes 38..464 and 62..210 becomes 63..209.
  EXPECT_EQ(window->client.left, 38);
  EXPECT_EQ(window->client.top, 63);
  EXPECT_EQ(window->client.right, 464);
  EXPECT_EQ(window->client.bottom, 209);
  // The handler ran with that same inner area as its viewport.
  EXPECT_EQ(canvas_viewport.left, 38);
  EXPECT_EQ(canvas_viewport.bottom, 209);
}

TEST_F(Drawing, AFixedCanvasKeepsItsSize) {
  View* canvas = window_with(XV_CANVAS);
  // With both fill flags at 0 the canvas is not stretched to the window, and the size given here
  // must survive the draw.
  canvas->fill_width = canvas->fill_height = 0;
  canvas->width = 30;
  canvas->height = 20;
  canvas->colour = 4;
  draw_control(canvas);
  EXPECT_EQ(canvas->width, 30);
  // The extents are inclusive, so the outline's last pixel is at exactly (30, 20) and column 31 is
  // untouched.
  EXPECT_EQ(pixel(client_x + 30, client_y + 20), 4);
  EXPECT_EQ(pixel(client_x + 31, client_y + 20), 9);
}

// ---- Text panes --------------------------------------------------------------------------

class PaneDrawing : public Drawing {
 protected:
  // The window's geometry must be set before the draw, because the draw computes the pane's size;
  // bar_x can be taken only after it, when text_width is known.
  void SetUp() override {
    Drawing::SetUp();
    pane = window_with(XV_PANE);
    window->x = 20;
    window->y = 30;
    window->width = 300;
    window->height = 200;
    draw_control(pane);
    bar_x = 25 + pane->text_width;  // the pane's x + text_width on the screen
  }
  // at() counts rows down from the pane's top, 30 + 22 = 52, and bottom() counts them up from its
  // last row, so the two arrows can be checked with mirrored offsets.
  int at(int dy) const { return 52 + dy; }
  int bottom(int dy) const { return 52 + pane->height - dy; }
  View* pane = nullptr;
  int bar_x = 0;
};

TEST_F(PaneDrawing, APaneStretchesAndLeavesRoomForItsScrollBar) {
  // 300 - 10 = 290 wide and 200 - 27 = 173 high; the scroll bar takes 13 of the width, which
  // leaves 277 for text.
  EXPECT_EQ(pane->width, 290);
  EXPECT_EQ(pane->height, 173);
  EXPECT_EQ(pane->text_width, 277);
  // The draw repaints the page from top_pos; with nothing stored that is an empty page.
  EXPECT_EQ(pane->cur_x, 3);
  EXPECT_EQ(pane->cur_y, 0);
  EXPECT_EQ(pane->draw_pos, pane->top_pos);
}

TEST_F(PaneDrawing, TheScrollTroughIsSunkenAlongTheRightEdge) {
  // The trough spans bar_x + 3 to bar_x + 13, that is 305..315 on the screen, and ends at the
  // pane's right edge, 25 + 290.
  EXPECT_EQ(pixel(bar_x + 3, at(0)), shadow);
  EXPECT_EQ(pixel(bar_x + 3, at(90)), shadow);
  EXPECT_EQ(pixel(bar_x + 8, at(0)), shadow);
  EXPECT_EQ(pixel(bar_x + 13, at(90)), light);
  EXPECT_EQ(pixel(bar_x + 8, bottom(0)), light);
  EXPECT_EQ(pixel(bar_x + 4, at(90)), pressed_fill);
  EXPECT_EQ(pixel(bar_x + 12, at(90)), pressed_fill);
}

TEST_F(PaneDrawing, TheUpArrowPointsUpLitFromTheLeft) {
  // The arrow's base is on row 8 from column 5 to 11, with the tip above its middle at column 8.
  for (int dx = 5; dx <= 10; ++dx) EXPECT_EQ(pixel(bar_x + dx, at(8)), shadow) << dx;
  EXPECT_EQ(pixel(bar_x + 11, at(8)), shadow);
  EXPECT_EQ(pixel(bar_x + 8, at(2)), light);  // tip, under the lit edge's end
  EXPECT_EQ(pixel(bar_x + 5, at(7)), light);
  // These three points lie inside the triangle and show that it is filled, not just outlined.
  EXPECT_EQ(pixel(bar_x + 8, at(5)), face);
  EXPECT_EQ(pixel(bar_x + 8, at(7)), face);
  EXPECT_EQ(pixel(bar_x + 7, at(7)), face);
  EXPECT_EQ(pixel(bar_x + 5, at(3)), pressed_fill);  // outside the arrow
  EXPECT_EQ(pixel(bar_x + 8, at(9)), pressed_fill);
}

TEST_F(PaneDrawing, TheDownArrowPointsDownShadedOnTheRight) {
  // This is the up arrow turned over. The base now catches the light, except for its right end,
  // where the shaded side covers it.
  for (int dx = 5; dx <= 10; ++dx) EXPECT_EQ(pixel(bar_x + dx, bottom(8)), light) << dx;
  EXPECT_EQ(pixel(bar_x + 11, bottom(8)), shadow);  // the shaded edge starts here
  EXPECT_EQ(pixel(bar_x + 8, bottom(2)), shadow);   // tip
  EXPECT_EQ(pixel(bar_x + 5, bottom(7)), light);
  EXPECT_EQ(pixel(bar_x + 8, bottom(5)), face);
  EXPECT_EQ(pixel(bar_x + 8, bottom(7)), face);
  EXPECT_EQ(pixel(bar_x + 5, bottom(3)), pressed_fill);
  EXPECT_EQ(pixel(bar_x + 8, bottom(9)), pressed_fill);
}

TEST_F(PaneDrawing, APaneDrawLeavesTheClientViewportOfItsWindow) {
  viewporttype vp;
  // The draw was done in SetUp; nothing has changed the viewport since, so this reads what the
  // pane's draw left behind.
  getviewsettings(&vp);
  EXPECT_EQ(vp.left, 25);
  EXPECT_EQ(vp.top, 52);
  // The right edge is 25 + 290 = 315 and the bottom is 52 + 173 = 225, the same area that the pane
  // fills.
  EXPECT_EQ(vp.right, 315);
  EXPECT_EQ(vp.bottom, 225);
  EXPECT_EQ(xv_pane_page_limit, -1);
}

// ---- Viewports ---------------------------------------------------------------------------

TEST_F(Drawing, ViewportOperations) {
  View* w = top_window(100, 50, 200, 120);
  viewporttype vp;
  xv_client_viewport(w);
  getviewsettings(&vp);
  EXPECT_EQ(vp.left, client_x);
  EXPECT_EQ(vp.top, client_y);
  EXPECT_EQ(vp.right, 295);
  EXPECT_EQ(vp.bottom, 165);
  EXPECT_EQ(vp.clip, 1);
  xv_full_viewport();
  getviewsettings(&vp);
  EXPECT_EQ(vp.left, 0);
  EXPECT_EQ(vp.right, 639);
  EXPECT_EQ(vp.bottom, 479);
  // The full-screen viewport has clipping off, while the client viewport has it on.
  EXPECT_EQ(vp.clip, 0);
  // The record gets values that do not follow from the window's geometry, so the restore passes
  // only if it reads the record of the top window.
  w->client = ViewportRecord{1, 2, 300, 400, 1};
  xv_restore_viewport();
  getviewsettings(&vp);
  EXPECT_EQ(vp.left, 1);
  EXPECT_EQ(vp.top, 2);
  EXPECT_EQ(vp.right, 300);
  EXPECT_EQ(vp.bottom, 400);
}

}  // namespace

// ---- Graphics start-up and the colour scheme ---------------------------------------------

namespace {

using xview_test::count_colour;
using xview_test::Toolkit;

// Fixture for tests that start graphics themselves. After the common set-up the surface is reset,
// so that xv_init begins outside graphics mode, and TCBGI is removed so that a setting from the
// user's environment cannot affect the result.
class StartUp : public Toolkit {
 protected:
  void SetUp() override {
    Toolkit::SetUp();
    gfx_reset();
    unsetenv("TCBGI");
  }
};

// Only the address matters: it is a hook different from xv_no_hook, so a test can tell whether
// start-up replaced it.
void some_hook() {}

TEST_F(StartUp, OnTheSixteenColourScreenTheDesktopIsACyanCrossHatchOnBlack) {
  // The state is spoiled on purpose before the start, so the checks at the end prove that xv_init
  // resets it.
  xv_insert_mode = 1;
  xv_event_hook = some_hook;
  xv_top_window = reinterpret_cast<View*>(&xv_ok);  // anything but null
  xv_init(DETECT, VGAHI);
  EXPECT_TRUE(gfx_graphics_mode());
  // The heavy cross-hatch sets 16 of every 8 x 8 pixels.
  EXPECT_EQ(count_colour(0, 0, 639, 479, xv_desk_colour), 640 * 480 / 4);
  EXPECT_EQ(count_colour(0, 0, 639, 479, 0), 640 * 480 * 3 / 4);
  EXPECT_EQ(xview_test::pixel(0, 0), 3);
  EXPECT_EQ(xview_test::pixel(1, 0), 0);
  EXPECT_EQ(xv_face_colour, 7);
  EXPECT_EQ(xv_pressed_colour, 2);
  EXPECT_EQ(xv_light_colour, 15);
  EXPECT_EQ(xv_shadow_colour, 0);
  EXPECT_EQ(xv_paper_colour, 15);
  EXPECT_EQ(xv_ink_colour, 0);
  EXPECT_EQ(ptr_x_scale, 1);
  EXPECT_EQ(ptr_visible, 0);
  EXPECT_EQ(xv_insert_mode, 0);
  EXPECT_EQ(xv_top_window, nullptr);
  EXPECT_EQ(xv_event_hook, &xv_no_hook);
}

TEST_F(StartUp, TheDriverDirectorySettingDoesNotMatterForTheLinkedDriver) {
  // A directory that does not exist would make a driver loaded from disk fail, so success shows
  // that the path has no effect.
  setenv("TCBGI", "/nonexistent/bgi", 1);
  xv_init(DETECT, VGAHI);
  EXPECT_TRUE(gfx_graphics_mode());
  // The environment belongs to the process and outlives the test, so the variable is removed
  // again.
  unsetenv("TCBGI");
}

TEST_F(StartUp, AFailedStartPrintsTheLibrarysMessageAndChangesNothingElse) {
  // These values differ from what a successful start leaves, so finding them unchanged shows that
  // the failed start returned before touching them.
  xv_insert_mode = 1;
  xv_event_hook = some_hook;
  ptr_keyboard_mode = 7;
  // The message goes to standard output, so the capture must surround the call to xv_init.
  testing::internal::CaptureStdout();
  xv_init(EGA, EGAHI);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, std::string(grapherrormsg(grInvalidDriver)) + "\n");
  EXPECT_FALSE(gfx_graphics_mode());
  EXPECT_EQ(ptr_keyboard_mode, 7);  // the pointer was not started
  EXPECT_EQ(xv_insert_mode, 1);
  EXPECT_EQ(xv_event_hook, &some_hook);
}

// One row of the expected scheme. max_colour is the highest colour number, not the count, so 15
// stands for 16 colours.
struct SchemeCase {
  int max_colour;
  int face, pressed, light, shadow, paper, ink, cursor, edit, insert_cursor, desk;
};

TEST_F(StartUp, TheColourSchemeFollowsTheNumberOfColours) {
  // The value 4 is the smallest here that gets the full scheme, and 3 gets the four-colour one,
  // which places the boundary between them. With 1, just two colour numbers remain to tell all
  // parts apart.
  const SchemeCase cases[] = {
      {15, 7, 2, 15, 0, 15, 0, 12, 1, 14, 3},
      {4, 7, 2, 15, 0, 15, 0, 12, 1, 14, 3},
      {3, 1, 2, 3, 0, 3, 0, 3, 0, 2, 1},
      {1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1},
  };
  for (const SchemeCase& c : cases) {
    SCOPED_TRACE(c.max_colour);
    // The scheme lives in globals, so each case starts from a reset; otherwise a colour left by
    // the previous case could hide one that was not set.
    xv_reset();
    xv_set_colour_scheme(c.max_colour);
    const int got[] = {xv_face_colour,  xv_pressed_colour, xv_light_colour,         xv_shadow_colour,
                       xv_paper_colour, xv_ink_colour,     xv_cursor_colour,        xv_edit_colour,
                       xv_insert_cursor_colour, xv_desk_colour};
    // The order must match got[] entry for entry, since the loop compares by index and reports
    // only that index on failure.
    const int want[] = {c.face,  c.pressed, c.light,         c.shadow, c.paper,
                        c.ink,   c.cursor,  c.edit,          c.insert_cursor, c.desk};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(got[i], want[i]) << "colour " << i;
    EXPECT_EQ(xv_desk_pattern, XHATCH_FILL);
  }
  // Leaves the default state behind, because the last case would otherwise keep its two-colour
  // scheme in the globals.
  xv_reset();
}

}  // namespace
