// The dot-matrix control, pixel by pixel.
#include "untLCDLabel.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// An image as rows of '#' (lit) and '.' (anything else).
std::vector<std::string> Picture(const QImage& image, QRgb lit)
{
    // The outer loop runs over y, so each string is one pixel row from top to bottom. A failed
    // comparison then prints as a drawing.
    std::vector<std::string> rows;
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x)
            row += image.pixel(x, y) == lit ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// Each call builds a new label, so no setting carries over from one picture to the next. The
// default colour is the one kGreen compares against; a caller passing another colour must compare
// with that one.
QImage Render(const QString& caption, int chars, int size, int shape, QColor on = QColor(0, 255, 0))
{
    TLCDLabel lcd;
    lcd.setNoOfChars(chars);
    lcd.setPixelSize(size);
    lcd.setPixelShape(shape);
    lcd.setPixelOnColor(on);
    lcd.setCaption(caption);
    return lcd.render();
}

// qRgb sets alpha to 255, and the comparisons cover all four channels, so a half-transparent green
// would not count as lit.
const QRgb kGreen = qRgb(0, 255, 0);

TEST(LCDLabel, SizeFollowsTheCharacterCells)
{
    struct Case {
        int size, chars, width, height;
    };
    // A dot of size n takes n + 2 pixels with its gap, and a cell adds one more pixel of spacing.
    // Size 1 gives 5 * 3 + 1 = 16 across and 7 * 3 + 1 = 22 down, so 9 characters are 144 wide.
    const Case cases[] = {{0, 1, 11, 15},  {0, 12, 132, 15}, {1, 1, 16, 22},
                          {1, 9, 144, 22}, {2, 1, 21, 29},   {2, 12, 252, 29}};
    for (const auto& c : cases) {
        TLCDLabel lcd;
        lcd.setPixelSize(c.size);
        lcd.setNoOfChars(c.chars);
        EXPECT_EQ(lcd.width(), c.width) << c.size << "/" << c.chars;
        EXPECT_EQ(lcd.height(), c.height) << c.size << "/" << c.chars;
        const QImage image = lcd.render();
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
        // The static metrics must agree with the label and with its image, since code without a
        // label may compute a layout from them.
        EXPECT_EQ(TLCDLabel::CharacterWidth(c.size) * c.chars, c.width);
        EXPECT_EQ(TLCDLabel::CharacterHeight(c.size), c.height);
    }
}

TEST(LCDLabel, OneByOneSquareDigit)
{
    // The digit is drawn here without gaps, its five columns at string offsets 1 to 5. The loop
    // below spreads it out.
    const std::vector<std::string> golden = {
        "..###......", //
        ".#...#.....", //
        ".#..##.....", //
        ".#.#.#.....", //
        ".##..#.....", //
        ".#...#.....", //
        "..###......", //
        "...........", //
        "...........", //
        "...........", //
        "...........", //
        "...........", //
        "...........", //
        "...........", //
        "...........", //
    };
    // At 1 x 1 the dots of a 5 x 7 glyph stand one pixel apart: column c at x = 2c.
    std::vector<std::string> expected(15, std::string(11, '.'));
    // Row 2, ".#..##", has dots in columns 0, 3 and 4, so it lights x = 0, 6 and 8 at y = 4.
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
            if (golden[row][col + 1] == '#')
                expected[2 * row][2 * col] = '#';
    EXPECT_EQ(Picture(Render("0", 1, 0, 0), kGreen), expected);
}

TEST(LCDLabel, TwoByTwoShapedPound)
{
    // "£" rows: ..XX. / .X..X / .X... / XXX.. / .X... / .X..X / XXXX.; a shaped 2 x 2 dot
    // lacks its lower right pixel.
    const std::vector<std::string> golden = {
        "......##.##.....", //
        "......#..#......", //
        "................", //
        "...##.......##..", //
        "...#........#...", //
        "................", //
        "...##...........", //
        "...#............", //
        "................", //
        "##.##.##........", //
        "#..#..#.........", //
        "................", //
        "...##...........", //
        "...#............", //
        "................", //
        "...##.......##..", //
        "...#........#...", //
        "................", //
        "##.##.##.##.....", //
        "#..#..#..#......", //
        "................", //
        "................", //
    };
    // The two UTF-8 bytes decode to one character, so one cell holds it. Dots start every 3
    // pixels: the top row's columns 2 and 3 begin at x = 6 and 9.
    EXPECT_EQ(Picture(Render(QString::fromUtf8("\xC2\xA3"), 1, 1, 1), kGreen), golden);
}

TEST(LCDLabel, ThreeByThreeRoundAndSquareLight)
{
    // The "both" light: two filled arrows. A round 3 x 3 dot is a plus sign.
    const TLCDGlyph both = LCDGlyph(kLightBoth);
    // Shape 0 is the square dot and 2 the round one. The expected pixels come from the glyph
    // table, so this checks the drawing and not the table.
    for (int shape : {0, 2}) {
        const QImage image = Render(QString(QChar(char16_t(kLightBoth))), 1, 2, shape);
        ASSERT_EQ(image.size(), QSize(21, 29));
        for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 5; ++col) {
                // Bit 4 is the leftmost column: column 0 tests 0x10 and column 4 tests 0x01.
                const bool lit = both[row] & (1u << (4 - col));
                for (int y = 0; y < 3; ++y) {
                    for (int x = 0; x < 3; ++x) {
                        const bool corner = (x != 1) && (y != 1);
                        const bool expected = lit && !(shape == 2 && corner);
                        EXPECT_EQ(image.pixel(col * 4 + x, row * 4 + y) == kGreen, expected)
                            << "shape " << shape << " dot " << col << "," << row;
                    }
                }
            }
        }
        // The spacing between dots, and the character and line spacing, stay dark.
        for (int y = 0; y < 29; ++y)
            EXPECT_NE(image.pixel(19, y), kGreen);
        // The last dot row covers y = 24 to 26, so 27 is the first row below it. In the same way x
        // = 19 follows the last dot column, 16 to 18.
        for (int x = 0; x < 21; ++x)
            EXPECT_NE(image.pixel(x, 27), kGreen);
    }
}

TEST(LCDLabel, EveryGlyphIsItsOwn)
{
    const TLCDGlyph blank = LCDGlyph(U' ');
    // This Cyrillic letter stands for the characters the font lacks.
    const TLCDGlyph fallback = LCDGlyph(U'\u0416');
    std::set<TLCDGlyph> seen;
    std::vector<char32_t> chars;
    for (char32_t c = 0x21; c <= 0x7E; ++c)
        chars.push_back(c);
    for (char32_t c :
         {U'\u00A3', U'\u20AC', U'\u00A5', U'\u00A2', kLightNone, kLightReceived, kLightSent, kLightBoth})
        chars.push_back(c);
    for (char32_t c : chars) {
        const TLCDGlyph g = LCDGlyph(c);
        EXPECT_NE(g, blank) << std::hex << static_cast<unsigned>(c);
        EXPECT_NE(g, fallback) << std::hex << static_cast<unsigned>(c);
        for (auto row : g)
            EXPECT_EQ(row & ~0x1F, 0) << "dot outside the 5 columns";
        seen.insert(g);
    }
    // The set drops equal glyphs, so matching sizes prove that no two of the 94 ASCII characters
    // and 8 extras look alike.
    EXPECT_EQ(seen.size(), chars.size());
    EXPECT_NE(blank, fallback);
    EXPECT_EQ(LCDGlyph(U'\u0416'), LCDGlyph(U'\t'));
}

TEST(LCDLabel, TextPastTheCharacterCountIsClipped)
{
    // Ten characters go into seven cells, and the picture must equal that of the first seven
    // alone.
    const QImage clipped = Render("NO CALLING", 7, 1, 0);
    EXPECT_EQ(clipped.width(), 7 * 16);
    EXPECT_EQ(clipped, Render("NO CALL", 7, 1, 0));
    // A shorter text leaves the remaining cells dark.
    const QImage shortText = Render("NO", 7, 1, 0);
    // "NO" fills x = 0 to 31 at 16 pixels a cell. ASSERT ends the test at the first wrong pixel
    // instead of reporting hundreds.
    for (int y = 0; y < shortText.height(); ++y)
        for (int x = 2 * 16; x < shortText.width(); ++x)
            ASSERT_EQ(shortText.pixel(x, y), qRgb(0, 0, 0));
}

TEST(LCDLabel, LitDotsInTheChosenColourOnBlack)
{
    const QImage image = Render("8", 1, 0, 0, QColor(0, 0, 255));
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    // Equal sets mean that both colours occur and that no blended shade lies between them.
    EXPECT_EQ(colours, (std::set<QRgb>{qRgb(0, 0, 0), qRgb(0, 0, 255)}));
}

TEST(LCDLabel, DamagedSizeAndShapeFallBack)
{
    // The setters take plain integers, so a value outside the enumerations can reach them. It must
    // become the smallest size or the square shape.
    TLCDLabel lcd;
    lcd.setPixelSize(7);
    lcd.setPixelShape(-1);
    EXPECT_EQ(lcd.pixelSize(), TPixelSize::pix1x1);
    EXPECT_EQ(lcd.pixelShape(), TPixelShape::psSquare);
}

} // namespace
