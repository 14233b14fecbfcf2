#pragma once
// Where everything on the picture of the surface lies, at the design scale
// (the background panel is 995 x 401 pixels at 100 %), and the painting that
// needs no window: the whole surface as one picture, and the short labels of
// what each element sends. The map in the editor and the printed sheet draw
// both with these functions, so a label looks the same on screen and paper.

#include <QColor>
#include <QRectF>
#include <QString>
#include <QtGlobal>
#include <array>

class QPainter;

namespace korvane {

// Colour state of an element picture. The value is the image index in every
// image list, so it must not be reordered.
enum TEingabeElementFarbe : quint16 {
    EEIMG_BLUE = 0,   // the current configuration does not assign the element
    EEIMG_GREEN = 1,  // the element is selected
    EEIMG_BLACK = 2,  // assigned, and its message exists
    EEIMG_RED = 3,    // assigned, but its message or group is missing
};

// Place and name of one element picture on the background panel.
struct ElementPicture {
    int element;       // element number 0..63
    const char* name;  // component name, also the objectName
    int x, y, width, height;
};

// The 64 element pictures, indexed by element number.
const std::array<ElementPicture, 64>& elementPictures();

// Size and colour of the background panel the map is built on.
inline constexpr int kBackgroundWidth = 995;
inline constexpr int kBackgroundHeight = 401;
inline constexpr QRgb kBackgroundColour = 0xff3c3c3c;  // RGB(60, 60, 60)

// Where a strip's plate, the function plate and the transport plate lie.
inline constexpr int kStripX0 = 4, kStripStep = 72;
inline constexpr int kFunctionPlateX = 665, kFunctionPlateY = 96;
inline constexpr int kTransportPlateX = 738, kTransportPlateY = 96;

// Where the label of an element goes: a rectangle in panel coordinates, and
// for the wheel positions a turn (degrees, clockwise) about the rectangle's
// centre so the text runs along the radius. Faders are labelled under their
// strip number, knobs above (upper) and between the two knobs (lower),
// buttons over the print above them, the wheel outside it below on the left
// and its positions inside the ring, reading inwards. An empty rectangle for a number outside
// 0..63.
struct LabelPlace {
    QRectF rect;
    qreal angle = 0.0;
};
LabelPlace labelPlace(int element);

// Where the one label of the wheel's ring of positions goes (outside the
// wheel, below on the right), when the positions share their message.
QRectF ringLabelPlace();

// Draws the labels of the elements that have one (an empty text draws
// nothing), and ring where it is not empty, onto a painter set up in panel
// coordinates. scale is the number of
// device pixels per panel pixel the result is seen at: the text never drops
// below a legible size there, even where it then needs more room than its
// place has.
void paintElementLabels(QPainter& painter, const std::array<QString, 64>& labels, const QString& ring,
                        qreal scale);

// Draws the whole surface (background, plates, every element in its colour
// state, faders at rest) onto a painter set up in panel coordinates, the
// artwork drawn at ratio device pixels per panel pixel.
void paintSurface(QPainter& painter, const std::array<TEingabeElementFarbe, 64>& states, qreal ratio);

}  // namespace korvane
