#pragma once
// TLCDLabel: the dot-matrix text control of the LCD window. Each character is a 5 x 7 matrix
// of dots; a dot is 1 x 1, 2 x 2 or 3 x 3 screen pixels, dots stand 1 pixel apart, characters
// 2 pixels apart and a line is followed by 2 pixels of line spacing. So a character cell is
// 11, 16 or 21 pixels wide and 15, 22 or 29 pixels high, and the control is exactly as wide
// as its number of characters of cells; text beyond that count is clipped.
//
// The caption is UTF-8 text. A byte of the program's 8-bit world stands as its Windows-1252
// character, so the four light characters 0xFA to 0xFD are U+00FA to U+00FD (see the
// kLight... constants). Every printable ASCII character, "£", "€", "¥" and "¢" have a
// glyph of their own; any other character shows as a hollow box.
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>

// The light characters of the transmit/receive indicator.
inline constexpr char32_t kLightNone = 0xFA;     // no transfer since the last update
inline constexpr char32_t kLightReceived = 0xFB; // bytes received only
inline constexpr char32_t kLightSent = 0xFC;     // bytes sent only
inline constexpr char32_t kLightBoth = 0xFD;     // bytes sent and received

enum class TPixelSize { pix1x1 = 0, pix2x2 = 1, pix3x3 = 2 };
enum class TPixelShape { psSquare = 0, psShaped = 1, psRound = 2 };

// The seven rows of a glyph, the leftmost dot in bit 4.
using TLCDGlyph = std::array<std::uint8_t, 7>;
TLCDGlyph LCDGlyph(char32_t ch);

class TLCDLabel : public QWidget {
    Q_OBJECT
public:
    explicit TLCDLabel(QWidget* parent = nullptr);

    void setCaption(const QString& caption);
    QString caption() const { return caption_; }
    void setNoOfChars(int count);
    int noOfChars() const { return noOfChars_; }
    // Character_Size and Character_Shape as stored (0..2); other values fall back to the
    // first choice so that a damaged setting still shows something.
    void setPixelSize(int size);
    TPixelSize pixelSize() const { return pixelSize_; }
    void setPixelShape(int shape);
    TPixelShape pixelShape() const { return pixelShape_; }
    void setPixelOnColor(const QColor& colour);
    QColor pixelOnColor() const { return pixelOn_; }
    void setPixelOffColor(const QColor& colour);
    void setBackGround(const QColor& colour);

    // Cell metrics for a pixel size 0..2 (0 for any other).
    static int CharacterWidth(int size);
    static int CharacterHeight(int size);

    // The control's picture, exactly its size.
    QImage render() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void changed();

    QString caption_;
    int noOfChars_ = 1;
    TPixelSize pixelSize_ = TPixelSize::pix3x3;
    TPixelShape pixelShape_ = TPixelShape::psSquare;
    QColor pixelOn_ = Qt::green;
    QColor pixelOff_ = Qt::black;
    QColor background_ = Qt::black;
};
